#pragma once

// Inside of OrderedJson shared by its value, writer and parser files; not for
// use elsewhere.

#include <QList>
#include <QString>
#include <memory>
#include <new>

#include "utils/ordered_json.h"

namespace ordered_json_detail {

using Elements = QList<OrderedJson>;
using Members = QList<OrderedJsonMember>;

// Lists and member lists live in shared nodes: a reference that members()
// or elements() gave stays valid while any copy of the value lives, as
// callers expect of a value they read from a temporary copy.
using ElementsNode = std::shared_ptr<Elements>;
using MembersNode = std::shared_ptr<Members>;

static_assert(sizeof(ElementsNode) <= sizeof(QString) && alignof(ElementsNode) <= alignof(QString));
static_assert(sizeof(MembersNode) <= sizeof(QString) && alignof(MembersNode) <= alignof(QString));

// The bit of a key in an object's key bits. Equal keys always get the same
// bit; different keys may share one.
inline quint64 keyBit(const QString& key) {
    const qsizetype n = key.size();
    const QChar* text = key.constData();
    quint32 h = quint32(n);
    if (n > 0) h ^= (quint32(text[0].unicode()) << 8) ^ (quint32(text[n - 1].unicode()) << 16);
    h *= 0x9E3779B1u;
    return quint64(1) << (h >> 26);
}

// Keys set from the same literal share their text: equal without a look at it.
inline bool sameKey(const QString& a, const QString& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

}  // namespace ordered_json_detail

// Direct access to the payload for the parser and the mutators.
class OrderedJsonBuilder {
public:
    using Elements = ordered_json_detail::Elements;
    using Members = ordered_json_detail::Members;
    using ElementsNode = ordered_json_detail::ElementsNode;
    using MembersNode = ordered_json_detail::MembersNode;

    template <typename T>
    static T& slot(OrderedJson& v) {
        return *std::launder(reinterpret_cast<T*>(v.m_payload));
    }
    template <typename T>
    static const T& slot(const OrderedJson& v) {
        return *std::launder(reinterpret_cast<const T*>(v.m_payload));
    }

    static const Elements& elements(const OrderedJson& v) { return *slot<ElementsNode>(v); }
    static const Members& members(const OrderedJson& v) { return *slot<MembersNode>(v); }
    // For a change: a node shared with a copy is copied first, so the copy
    // (and what was read from it) stays as it was.
    static Elements& elementsToChange(OrderedJson& v) { return unshared(slot<ElementsNode>(v)); }
    static Members& membersToChange(OrderedJson& v) { return unshared(slot<MembersNode>(v)); }

    static OrderedJson fromString(QString&& s) {
        OrderedJson v;
        new (v.m_payload) QString(std::move(s));
        v.m_type = OrderedJson::Type::String;
        return v;
    }
    static OrderedJson fromElements(Elements&& list) {
        OrderedJson v;
        new (v.m_payload) ElementsNode(std::make_shared<Elements>(std::move(list)));
        v.m_type = OrderedJson::Type::Array;
        return v;
    }
    // `bits` holds the key bit of every member.
    static OrderedJson fromMembers(Members&& list, quint64 bits) {
        OrderedJson v;
        new (v.m_payload) MembersNode(std::make_shared<Members>(std::move(list)));
        v.m_type = OrderedJson::Type::Object;
        v.m_keyBits = bits;
        return v;
    }

private:
    template <typename List>
    static List& unshared(std::shared_ptr<List>& node) {
        // A deep copy at once: sharing the items only to copy them at the
        // change that follows would count references twice over.
        if (node.use_count() > 1) node = std::make_shared<List>(node->cbegin(), node->cend());
        return *node;
    }
};
