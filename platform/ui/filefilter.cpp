#include "platform/ui/filefilter.h"

#include <QString>

namespace ui {

QStringList fileDialogFilters(std::string_view filter) {
    const QStringList parts =
        QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (!p.trimmed().isEmpty()) {
                patterns << p.trimmed();
            }
        }
        if (patterns.isEmpty()) {
            continue;
        }
        QString text = parts[i].trimmed();
        // The text usually shows its patterns already, "(*.mi6;*.mi5)", in the ";" form that Qt
        // would take for one pattern; that list is replaced by the blank-separated one.
        if (text.endsWith(QLatin1Char(')'))) {
            const qsizetype open = text.lastIndexOf(QLatin1Char('('));
            if (open >= 0) {
                QStringList shown;
                for (const QString& p : text.mid(open + 1, text.size() - open - 2).split(QLatin1Char(';'))) {
                    shown << p.trimmed();
                }
                if (shown == patterns) {
                    text = text.left(open).trimmed();
                }
            }
        }
        const QString list = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        filters << (text.isEmpty() ? list : text + QLatin1Char(' ') + list);
    }
    return filters;
}

}  // namespace ui
