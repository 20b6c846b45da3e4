#pragma once

#include <QList>
#include <QStringView>

#include <optional>

// A version as dotted numbers ("4.6.1.0"): compared part by part as numbers,
// so 4.6.10 is newer than 4.6.9, and a missing part counts as 0 (4.6 is
// 4.6.0.0). A "V" in front is allowed.
class VersionNumber {
public:
    // nullopt for anything else: "", "4.6.a", "4..6", "-1", more than 8 parts,
    // a part over 9 digits.
    static std::optional<VersionNumber> parse(QStringView text);

    // <0, 0, >0 as this is older than, the same as, newer than `other`.
    int compare(const VersionNumber& other) const;
    bool operator<(const VersionNumber& other) const { return compare(other) < 0; }
    bool operator==(const VersionNumber& other) const { return compare(other) == 0; }

private:
    QList<int> m_parts;
};
