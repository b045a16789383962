// The folder and size inputs of the main window.
#include "app/main.h"

#include "ui_main.h"

void TForm1::ButDirInClick() {}

void TForm1::ButDirOutClick() {}

void TForm1::LDirInExit() {}

void TForm1::LDirOutExit() {}

QChar TForm1::NeedSizeKeyPress(QChar key) {
    return key;
}

void TForm1::NeedSizeExit() {}

void TForm1::ApplySourceDir() {}
