/*
 * Packs short texts into shared, reference-counted blocks. room() hands out space at the end of
 * the current block, take() turns the units written there into a QString holding its own block
 * reference, and release() drops the allocator's reference to the block.
 */
#include "utils/text_blocks.h"

#include <cstring>

char16_t* TextBlocks::room(qsizetype size) {
    if (size <= 0 || size > m_maxTextUnits) return nullptr;
    // The +1 leaves space for the terminating zero that take() writes.
    if (!m_block || m_blockUsed + size + 1 > m_blockUnits) {
        release();
        const auto [header, data] = QTypedArrayData<char16_t>::allocate(m_blockUnits);
        if (!header) return nullptr;
        m_block = header;
        m_blockData = data;
        m_blockUsed = 0;
    }
    return m_blockData + m_blockUsed;
}

QString TextBlocks::take(char16_t* room, qsizetype size) {
    room[size] = u'\0';
    m_blockUsed += size + 1;
    // Each text counts one reference, so the block outlives release() while any text still uses
    // it.
    m_block->ref();
    return QString(QString::DataPointer(m_block, room, size));
}

QString TextBlocks::copy(const QString& text) {
    char16_t* to = room(text.size());
    if (!to) return text.isEmpty() ? text : QString(text.constData(), text.size());
    std::memcpy(to, text.constData(), size_t(text.size()) * sizeof(char16_t));
    return take(to, text.size());
}

void TextBlocks::release() {
    if (m_block && !m_block->deref()) QTypedArrayData<char16_t>::deallocate(m_block);
    m_block = nullptr;
}
