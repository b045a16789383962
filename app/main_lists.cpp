// The folder tree and the folder scan of the main window.
#include "app/main.h"

#include "ui_main.h"

void TForm1::BuildSourceTree() {}

void TForm1::ButListClick() {}
