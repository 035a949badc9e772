/*
 * Function-local statics give each key exactly one instance for the whole run, created on first
 * use.
 */
#include "screens/common/page_key.h"

GlobalPageKey<ProductsScreenState>& productsScreenKey() {
    static GlobalPageKey<ProductsScreenState> key;
    return key;
}

GlobalPageKey<QWidget>& financialScreenKey() {
    static GlobalPageKey<QWidget> key;
    return key;
}
