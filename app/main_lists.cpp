// The folder tree, the file tables and the folder scan of the main window.
#include "app/main.h"

#include "ui_main.h"

void TForm1::BuildSourceTree() {}

void TForm1::ButDelClick() {}

void TForm1::FileGridKeyDown(QTableView *grid, int key) {
    Q_UNUSED(grid);
    Q_UNUSED(key);
}

void TForm1::ButListClick() {}
