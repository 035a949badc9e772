#pragma once

#include <QString>
#include <QStringView>

// Short texts laid side by side in shared blocks, each text a view of its
// block that counts a reference to it, instead of one allocation each. A
// block goes when its last text does. Each text is followed by a terminating
// zero, as Qt's own are; changing one that shares its block copies it first,
// as for any shared text.
//
//   TextBlocks blocks(4096, 256);
//   if (char16_t* room = blocks.room(n)) { write n units to room; text = blocks.take(room, n); }
//   text = blocks.copy(other);  // or all in one
class TextBlocks {
public:
    // Blocks of `blockUnits` units; texts longer than `maxTextUnits` are
    // never put in one.
    TextBlocks(qsizetype blockUnits, qsizetype maxTextUnits)
        : m_blockUnits(blockUnits), m_maxTextUnits(maxTextUnits) {}
    ~TextBlocks() { release(); }
    TextBlocks(const TextBlocks&) = delete;
    TextBlocks& operator=(const TextBlocks&) = delete;

    // Room for a text of up to `size` units, or nullptr for a text to be
    // made on its own (empty, too long, or no memory for a block).
    char16_t* room(qsizetype size);
    // The first `size` units of the room last given, as a text.
    QString take(char16_t* room, qsizetype size);
    // `text` copied into a block, or into a text of its own when room() has
    // none; an empty text stays as it is (a null one null).
    QString copy(const QString& text);

private:
    void release();

    qsizetype m_blockUnits;
    qsizetype m_maxTextUnits;
    QTypedArrayData<char16_t>* m_block = nullptr;
    char16_t* m_blockData = nullptr;
    qsizetype m_blockUsed = 0;
};
