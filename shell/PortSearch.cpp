// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/PortSearch.h"

#include "platform/PortRegistry.h"

namespace zelt {

namespace {

// Keeps the order of the input; an empty vector gives an empty list.
QStringList toStringList(const std::vector<std::u16string>& texts)
{
    QStringList list;
    for (const std::u16string& t : texts)
        list << QString::fromStdU16String(t);
    return list;
}

// The toolkit-typed registry reader seen through the plain interface of the
// search rules.
class PlainKeys : public RegistryKeys {
public:
    // Holds only a reference; in searchPorts both the reader and this adapter live for the length
    // of one call.
    explicit PlainKeys(RegistryReader& reader) : reader_(reader) {}

    // Returns nullopt when the reader gives no values for the key, so the rules can tell it apart
    // from a key that exists but holds no entries (an empty vector).
    std::optional<std::vector<RegistryEntry>> readKey(const std::u16string& keyPath) override
    {
        const auto values = reader_.readKey(QString::fromStdU16String(keyPath));
        if (!values)
            return std::nullopt;
        std::vector<RegistryEntry> entries;
        for (const RegistryValue& v : *values)
            entries.push_back({v.name.toStdU16String(), v.data.toStdU16String()});
        return entries;
    }

private:
    RegistryReader& reader_;
};

}  // namespace

std::optional<QString> portNameFromFriendlyName(const QString& friendlyName)
{
    const auto name = portNameInFriendlyName(friendlyName.toStdU16String());
    if (!name)
        return std::nullopt;
    return QString::fromStdU16String(*name);
}

int portNumberFromName(const QString& portField)
{
    // Takes the characters at positions 3 to 7. For example, "COM12" gives "12" and then 12,
    // "COM3x" gives 3, "COMn" gives 0, and a text shorter than four characters gives an empty
    // string and then 0.
    const QString digits = portField.mid(3, 5);
    int n = 0;
    for (QChar c : digits) {
        // isDigit also accepts non-ASCII digits, but those have codes above '9', so the second
        // test stops there and only ASCII 0–9 count.
        if (!c.isDigit() || c.unicode() > '9')
            break;
        // At most five digits, so the largest result, 99999, fits in an int.
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

PortSearchResult searchPorts(RegistryReader& registry, bool includeGeneric)
{
    // The adapter exists only for this call and wraps the caller's reader.
    PlainKeys keys(registry);
    const PortSearchFacts facts = searchPortKeys(keys, includeGeneric);
    PortSearchResult r;
    r.valueNames = toStringList(facts.valueNames);
    r.anyVcp = facts.anyVcp;
    r.vcpPorts = toStringList(facts.vcpPorts);
    r.loggerAdapterKey = facts.loggerAdapterKey;
    r.loggerPortName = QString::fromStdU16String(facts.loggerPortName);
    r.genericAdapterKey = facts.genericAdapterKey;
    r.genericPortName = QString::fromStdU16String(facts.genericPortName);
    // The cast is sound because each FoundBy enumerator is defined from the matching
    // PortSearchFacts value.
    r.foundBy = static_cast<PortSearchResult::FoundBy>(facts.foundBy);
    r.portName = QString::fromStdU16String(facts.portName);
    return r;
}

}  // namespace zelt
