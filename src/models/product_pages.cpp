/*
 * Keeps m_blocks and m_ends in step: m_ends[k] is the number of products through block k. Lookups
 * binary-search m_ends to find a block and subtract its start.
 */
#include "models/product_pages.h"

#include <algorithm>

ProductPages::ProductPages(QList<Product> products) {
    append(std::move(products));
}

qsizetype ProductPages::blockOf(qsizetype i) const {
    Q_ASSERT(i >= 0 && i < size());
    // With ends {50, 100} and i = 50 the first end above 50 is at index 1, so block 1, offset 50 -
    // 50 = 0.
    return std::upper_bound(m_ends.cbegin(), m_ends.cend(), i) - m_ends.cbegin();
}

const Product& ProductPages::at(qsizetype i) const {
    const qsizetype k = blockOf(i);
    return m_blocks.at(k).at(i - blockStart(k));
}

void ProductPages::append(QList<Product> products) {
    // Skipping an empty list keeps every block non-empty, which the iterator and first()/last()
    // rely on.
    if (products.isEmpty()) return;
    const qsizetype end = size() + products.size();
    m_blocks.append(std::move(products));
    m_ends.append(end);
}

void ProductPages::prepend(Product product) {
    m_blocks.prepend(QList<Product>{std::move(product)});
    // Every later block moves one place, so each end grows by one.
    for (qsizetype& end : m_ends) ++end;
    m_ends.prepend(1);
}

void ProductPages::replace(qsizetype i, Product product) {
    const qsizetype k = blockOf(i);
    // Writing through the non-const index detaches only this block when it is shared.
    m_blocks[k][i - blockStart(k)] = std::move(product);
}

QList<Product> ProductPages::toList() const {
    // A single block is returned as that list, sharing its data with no copy.
    if (m_blocks.size() == 1) return m_blocks.first();
    QList<Product> all;
    all.reserve(size());
    for (const QList<Product>& block : m_blocks) all.append(block);
    return all;
}

bool ProductPages::extends(const ProductPages& other) const {
    if (other.m_blocks.size() > m_blocks.size()) return false;
    for (qsizetype k = 0; k < other.m_blocks.size(); ++k) {
        const QList<Product>& mine = m_blocks.at(k);
        const QList<Product>& theirs = other.m_blocks.at(k);
        // Compared by data pointer, not contents: equal products loaded separately do not count.
        if (mine.constData() != theirs.constData() || mine.size() != theirs.size()) return false;
    }
    return true;
}
