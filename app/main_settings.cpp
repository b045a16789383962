// The settings file and the settings page of the main window.
#include "app/main.h"

#include "lists/stringgrid.h"
#include "ui_main.h"

#include <QHeaderView>

#include <algorithm>

namespace {
const int DefaultColumnWidths[3] = {29, 381, 67};
}

void TForm1::LoadSettings(const QString &fileName) {
    // Until the settings file is read, every value takes its default.
    Q_UNUSED(fileName);
    m_state.SourceDir = m_state.ProgramDir + QStringLiteral("/In");
    m_state.TargetDir = m_state.ProgramDir + QStringLiteral("/Out");
    ButResetDefaultClick();
    move(390, 220);
    resize(728, 485);
    SetPanelLeftWidth(217);
    for (int column = 0; column < 3; ++column) {
        ui->FileGrid->setColumnWidth(column, DefaultColumnWidths[column]);
        ui->CopyGrid->setColumnWidth(column, DefaultColumnWidths[column]);
    }
}

void TForm1::SaveSettings(const QString &fileName) {
    Q_UNUSED(fileName);
}

void TForm1::LoadExclusionFolders(const QString &fileName) {
    Q_UNUSED(fileName);
}

void TForm1::ButSaveOptionsClick() {}

void TForm1::ButLoadOptionsClick() {}
