// The random draw and the writing of the copy list.
#include "app/main.h"

#include "ui_main.h"

void TForm1::ButTrelikClick() {}

void TForm1::ButFilePlusClick() {}

void TForm1::ButCopyClick() {}
