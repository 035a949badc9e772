/*
 * Implements OrderedJson, a JSON value whose string, array or object payload is
 * placement-constructed in the raw m_payload storage and tracked by m_type. Objects keep their
 * members as a list of key/value pairs in insertion order. insert() uses a 64-bit key filter
 * (m_keyBits) and a resume index (m_insertHint) to find a key already present. Changes reach the
 * stored lists through OrderedJsonBuilder's membersToChange and elementsToChange, while reads use
 * members and elements.
 */
#include "utils/ordered_json.h"

#include <QVariant>
#include <utility>

#include "utils/ordered_json_p.h"

using namespace ordered_json_detail;

using B = OrderedJsonBuilder;

const QString& OrderedJson::nullString() {
    static const QString empty;
    return empty;
}

// Builds the payload with placement new, so the storage must hold no live payload yet. Bool,
// integer, double and null have nothing to build here.
void OrderedJson::copyPayload(const OrderedJson& other) {
    switch (other.m_type) {
        case Type::String:
            new (m_payload) QString(other.string());
            break;
        case Type::Array:
            new (m_payload) ElementsNode(B::slot<ElementsNode>(other));
            break;
        case Type::Object:
            new (m_payload) MembersNode(B::slot<MembersNode>(other));
            break;
        default:
            break;
    }
}

// Setting the type to Null afterwards makes a second call a no-op, so a later destroy or copy
// never touches a dead payload.
void OrderedJson::destroyPayload() {
    switch (m_type) {
        case Type::String:
            // The QString was placement-constructed in a byte buffer, so the pointer is laundered
            // before its destructor runs.
            std::launder(reinterpret_cast<QString*>(m_payload))->~QString();
            break;
        case Type::Array:
            B::slot<ElementsNode>(*this).~ElementsNode();
            break;
        case Type::Object:
            B::slot<MembersNode>(*this).~MembersNode();
            break;
        default:
            break;
    }
    m_type = Type::Null;
}

OrderedJson OrderedJson::object() {
    return B::fromMembers(Members(), 0);
}

OrderedJson OrderedJson::array() {
    return B::fromElements(Elements());
}

OrderedJson& OrderedJson::insert(const QString& key, OrderedJson value) {
    // Any other value, including a filled array, is replaced by an empty object first.
    if (m_type != Type::Object) *this = object();
    Members& members = B::membersToChange(*this);
    const quint64 bit = keyBit(key);
    // A clear bit proves the key is absent, so the scan is skipped. A set bit only means some key
    // shares that bit.
    if (m_keyBits & bit) {
        const qsizetype count = members.size();
        OrderedJsonMember* const items = members.data();
        // The scan is circular and starts after the last key touched. With members a, b, c,
        // rewriting a and then b finds b on the first step.
        qsizetype index = m_insertHint < count ? m_insertHint : 0;
        for (qsizetype step = 0; step < count; ++step) {
            if (sameKey(items[index].first, key)) {
                items[index].second = std::move(value);
                // The index is capped to fit quint16. A hint at or beyond the count is read as 0
                // above.
                m_insertHint = quint16(std::min<qsizetype>(index + 1, 0xFFFF));
                return *this;
            }
            if (++index == count) index = 0;
        }
    }
    members.append({key, std::move(value)});
    m_keyBits |= bit;
    m_insertHint = quint16(std::min<qsizetype>(members.size(), 0xFFFF));
    return *this;
}

// A linear scan that returns the first match and ignores the key bits.
const OrderedJson* OrderedJson::find(QAnyStringView key) const {
    if (m_type != Type::Object) return nullptr;
    for (const auto& member : B::members(*this))
        if (QAnyStringView::compare(member.first, key) == 0) return &member.second;
    return nullptr;
}

bool OrderedJson::contains(QAnyStringView key) const {
    return find(key) != nullptr;
}

OrderedJson OrderedJson::value(QAnyStringView key) const {
    const OrderedJson* v = find(key);
    return v ? *v : OrderedJson();
}

QString OrderedJson::typeName() const {
    switch (m_type) {
        case Type::Null:
            return QStringLiteral("Null");
        case Type::Bool:
            return QStringLiteral("bool");
        case Type::Integer:
            return QStringLiteral("int");
        case Type::Double:
            return QStringLiteral("double");
        case Type::String:
            return QStringLiteral("String");
        case Type::Array:
            return QStringLiteral("List<dynamic>");
        case Type::Object:
            return QStringLiteral("Map<String, dynamic>");
    }
    return {};
}

void OrderedJson::remove(const QString& key) {
    if (m_type != Type::Object) return;
    Members& members = B::membersToChange(*this);
    members.removeIf([&](const OrderedJsonMember& m) { return m.first == key; });
    // Bits are rebuilt from the remaining keys because a removed key may share its bit with one
    // that stays.
    quint64 bits = 0;
    for (const auto& member : std::as_const(members)) bits |= keyBit(member.first);
    m_keyBits = bits;
}

const QList<OrderedJsonMember>& OrderedJson::members() const {
    // Non-objects get a reference to a static empty list, so the returned reference stays valid.
    static const Members empty;
    return m_type == Type::Object ? B::members(*this) : empty;
}

OrderedJson& OrderedJson::append(OrderedJson value) {
    if (m_type != Type::Array) *this = array();
    B::elementsToChange(*this).append(std::move(value));
    return *this;
}

const QList<OrderedJson>& OrderedJson::elements() const {
    static const Elements empty;
    return m_type == Type::Array ? B::elements(*this) : empty;
}

qsizetype OrderedJson::size() const {
    if (m_type == Type::Array) return B::elements(*this).size();
    if (m_type == Type::Object) return B::members(*this).size();
    return 0;
}

bool OrderedJson::operator==(const OrderedJson& other) const {
    // Integer 1 and Double 1.0 compare unequal because their types differ. A NaN double is unequal
    // to itself.
    if (m_type != other.m_type) return false;
    switch (m_type) {
        case Type::Null:
            return true;
        case Type::Bool:
            return m_bool == other.m_bool;
        case Type::Integer:
            return m_int == other.m_int;
        case Type::Double:
            return m_double == other.m_double;
        case Type::String:
            return string() == other.string();
        case Type::Array:
            return B::elements(*this) == B::elements(other);
        case Type::Object:
            return B::members(*this) == B::members(other);
    }
    return false;
}
