#pragma once
// The vocabulary of the language packs: every key the program looks up, with
// the English text that stands in when a pack lacks it.
#include <QString>
#include <QStringList>

namespace framelift {

// The 61 keys every pack carries, in table order.
QStringList OriginalKeys();

// Keys this Linux build adds for its own texts (from "035" on); packs made
// with only the 61 lack them, so their English text shows instead.
QStringList ExtraKeys();

// OriginalKeys() followed by ExtraKeys(): the order of Lang/English.ini.
QStringList AllKeys();

// The English text of key, or "" for a key outside the vocabulary.
// Key names are text: "01" and "1" are different keys.
QString DefaultText(const QString& key);

} // namespace framelift
