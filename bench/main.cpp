// The benchmark program. Usage: vedalir_bench [section [arguments...]]; without a section,
// every section runs.
#include "bench/bench_writer.h"

#include <QApplication>
#include <QTextStream>

#include <functional>
#include <map>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    const std::map<QString, std::function<int(const QStringList &)>> sections{
        {QStringLiteral("draw"), BenchDraw},
        {QStringLiteral("copy"), BenchCopy},
    };
    QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        int result = 0;
        for (const auto &[name, run] : sections)
            result |= run({});
        return result;
    }
    const QString section = arguments.takeFirst();
    const auto found = sections.find(section);
    if (found == sections.end()) {
        QTextStream(stderr) << "unknown section " << section << "\n";
        return 2;
    }
    return found->second(arguments);
}
