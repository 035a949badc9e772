#pragma once

#include <QList>
#include <iterator>

#include "models/product.h"

// A list of products kept in blocks (the pages as they were loaded), each
// block shared between the copies of the list. A shop's list grows fifty
// products at a time up to a hundred thousand while the stock page holds a
// copy of it: as one QList, every page would copy the whole list (and the
// page's catalogue would be rebuilt over it); here a page is one more block,
// a new product one block in front and an edit copies only its own block.
//
// Read like a QList: size(), at(), operator[], first(), last(), iteration.
class ProductPages {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Product;
        using difference_type = qsizetype;
        using pointer = const Product*;
        using reference = const Product&;

        const_iterator() = default;
        reference operator*() const { return m_pages->m_blocks.at(m_block).at(m_index); }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            if (++m_index == m_pages->m_blocks.at(m_block).size()) {
                ++m_block;
                m_index = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator& other) const {
            return m_block == other.m_block && m_index == other.m_index;
        }

    private:
        friend class ProductPages;
        const_iterator(const ProductPages* pages, qsizetype block)
            : m_pages(pages), m_block(block) {}
        const ProductPages* m_pages = nullptr;
        qsizetype m_block = 0;
        qsizetype m_index = 0;
    };
    using value_type = Product;

    ProductPages() = default;
    // The list as one block (none when empty).
    ProductPages(QList<Product> products);  // NOLINT: a list is its pages' whole
    ProductPages(std::initializer_list<Product> products)
        : ProductPages(QList<Product>(products)) {}

    qsizetype size() const { return m_ends.isEmpty() ? 0 : m_ends.last(); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return m_ends.isEmpty(); }
    const Product& at(qsizetype i) const;
    const Product& operator[](qsizetype i) const { return at(i); }
    const Product& first() const { return m_blocks.first().first(); }
    const Product& last() const { return m_blocks.last().last(); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_blocks.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // The products at the end, as a block of their own (nothing when empty).
    void append(QList<Product> products);
    // The product first, in a block of its own.
    void prepend(Product product);
    // Replaces the product at `i`: only its block is copied.
    void replace(qsizetype i, Product product);
    // All of them in one list (a copy of every product: for small lists).
    QList<Product> toList() const;

    // The blocks, none empty, in order; `blockStart(k)` is the position of
    // block k's first product.
    qsizetype blockCount() const { return m_blocks.size(); }
    const QList<Product>& block(qsizetype k) const { return m_blocks.at(k); }
    qsizetype blockStart(qsizetype k) const { return k == 0 ? 0 : m_ends.at(k - 1); }
    // The block that holds position `i`.
    qsizetype blockOf(qsizetype i) const;
    // Whether this list is `other` with blocks added after it (or `other`
    // itself): its first blocks are `other`'s very blocks, not equal copies.
    bool extends(const ProductPages& other) const;

private:
    QList<QList<Product>> m_blocks;
    QList<qsizetype> m_ends;  // past-the-end position of each block
};
