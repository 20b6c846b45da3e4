// The record reader and writer: parseRecordItems (UTF-8 bytes and text),
// firstUnsendableItem, encodeRecord, encodeCommandWithRecord, encodeCoinSwitch.
// Input: a record line as a rig sends it (or any text holding items).
//
// Properties:
//  - both readers find the same items in the same text;
//  - every item's key holds no ":" and its value no "!";
//  - a record the encoders take reads back as exactly its items, alone or
//    inside a command, which is one line ending in "}\n";
//  - a record they refuse has an item that cannot travel, and
//    firstUnsendableItem names the first one;
//  - the items that can travel, taken alone, always encode.

#include "fuzzcheck.h"

#include "riglink/protocol.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

bool canTravel(const RecordItem& item)
{
    return isSendableKey(item.first) && isSendableValue(item.second);
}

void checkEncoders(const QList<RecordItem>& items)
{
    const std::optional<QByteArray> record = encodeRecord(items);
    const qsizetype bad = firstUnsendableItem(items);
    FUZZ_CHECK(record.has_value() == (bad < 0));
    if (!record) {
        FUZZ_CHECK(bad < items.size() && !canTravel(items[bad]));
        for (qsizetype i = 0; i < bad; ++i)
            FUZZ_CHECK(canTravel(items[i]));
        FUZZ_CHECK(!encodeCommandWithRecord(RigCommand::SetConfig, items));
        FUZZ_CHECK(!encodeCoinSwitch(items));
        return;
    }
    FUZZ_CHECK(!record->contains('\n') && !record->contains('\r'));
    FUZZ_CHECK(parseRecordItems(view(*record)) == items);
    FUZZ_CHECK(parseRecordItems(QStringView(QString::fromUtf8(*record))) == items);
    for (const std::optional<QByteArray>& command :
         {encodeCommandWithRecord(RigCommand::SetConfig, items), encodeCommandWithRecord(RigCommand::Update, items),
          encodeCoinSwitch(items)}) {
        FUZZ_CHECK(command.has_value());
        FUZZ_CHECK(command->startsWith("<SD:") && command->endsWith("}\n") && command->count('\n') == 1);
        FUZZ_CHECK(parseRecordItems(view(*command)) == items);
    }
}

void checkItems(const QList<RecordItem>& items)
{
    for (const RecordItem& item : items) {
        FUZZ_CHECK(!item.first.contains(u':'));
        FUZZ_CHECK(!item.second.contains(u'!'));
    }
    checkEncoders(items);
    QList<RecordItem> travelling;
    for (const RecordItem& item : items) {
        if (canTravel(item))
            travelling.append(item);
    }
    FUZZ_CHECK(encodeRecord(travelling).has_value());
    checkEncoders(travelling);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<RecordItem> fromBytes = parseRecordItems(view(bytes));
    const QString text = QString::fromUtf8(bytes);
    const QList<RecordItem> fromText = parseRecordItems(QStringView(text));
    // Invalid UTF-8 is replaced piece by piece in one, as a whole in the
    // other; valid text must read the same both ways.
    if (text.toUtf8() == bytes)
        FUZZ_CHECK(fromBytes == fromText);
    else
        FUZZ_CHECK(fromBytes.size() == fromText.size());
    checkItems(fromBytes);
    checkItems(fromText);

    // The same bytes as UTF-16 text, lone surrogates and all.
    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, std::size_t(units.size()) * 2);
    const QList<RecordItem> fromUnits = parseRecordItems(QStringView(units));
    for (const RecordItem& item : fromUnits) {
        FUZZ_CHECK(!item.first.contains(u':'));
        FUZZ_CHECK(!item.second.contains(u'!'));
    }
    if (units.isValidUtf16())
        checkItems(fromUnits);
    return 0;
}
