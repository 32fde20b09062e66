// The baseline of the app benchmark: an idle Qt window with one label.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <sys/time.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Hello"));
    label.resize(1152, 768);
    label.show();
    QTimer::singleShot(0, [] {
        timeval now{};
        gettimeofday(&now, nullptr);
        std::printf("%ld.%06ld\n", long(now.tv_sec), long(now.tv_usec));
        std::fflush(stdout);
    });
    return app.exec();
}
