// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A PDF read as a reader of PDF files does: its pages, their size and its
// text, through poppler's pdfinfo and pdftotext (poppler-utils). Without
// them the page count is read from the file's page objects and no text.
#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace zelt::test {

struct PdfFacts {
    bool readByPoppler = false;
    int pages = 0;
    QSizeF pageSize;  // points, of the first page (pdfinfo only)
    QString text;     // pdftotext's, in UTF-8 (pdfinfo only)
};

inline QByteArray runTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(120000))
        return {};
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

inline PdfFacts readPdf(const QString& path, const QByteArray& bytes)
{
    PdfFacts f;
    const QString info = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    const QString text = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (!info.isEmpty() && !text.isEmpty()) {
        f.readByPoppler = true;
        const QString out = QString::fromUtf8(runTool(info, {path}));
        const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
        f.pages = pages.hasMatch() ? pages.captured(1).toInt() : 0;
        const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
        if (size.hasMatch())
            f.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
        f.text = QString::fromUtf8(runTool(text, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")}));
        return f;
    }
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    for (auto it = page.globalMatch(QString::fromLatin1(bytes)); it.hasNext(); it.next())
        ++f.pages;
    return f;
}

// pdftotext may break a line or put a space where the page does, and gives
// some ideographs as their compatibility forms (the radical for 大): compare
// without white space, in normal form KC.
inline QString squeezed(QString s)
{
    s = s.normalized(QString::NormalizationForm_KC);
    s.remove(QRegularExpression(QStringLiteral("\\s+")));
    return s;
}

}  // namespace zelt::test
