// The yardstick: the smallest Qt Widgets program that shows one 800 x 440 window.

#include "firstframe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    const long long start = startArgument(argc, argv);
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 440);
    FirstFrameProbe probe(&window, start);
    window.show();
    return app.exec();
}
