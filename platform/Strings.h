// Case mapping that changes only the ASCII letters, as everywhere in this program.
#pragma once

#include <QString>

QString AsciiUpper(QString text);
QString AsciiLower(QString text);
