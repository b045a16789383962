#include "app/apptitle.h"
#include "app/main.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[]) {
    // Without a display the toolkit would abort; say what to do instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("vedalir: no display. Start it under a virtual display, for example:\n"
                   "    xvfb-run -a -s \"-screen 0 1280x800x24\" ./build/vedalir\n",
                   stderr);
        return EXIT_FAILURE;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(AppTitle());

    TForm1 form;
    form.show();
    return QApplication::exec();
}
