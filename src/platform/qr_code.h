#pragma once

#include <QByteArray>
#include <QString>

// A QR code's modules, row by row (true: dark), from libqrencode.
struct QrMatrix {
    int size = 0;        // modules per side; 0 when the text could not be encoded
    QByteArray modules;  // size * size bytes, 1 for dark

    bool isEmpty() const { return size == 0; }
    bool dark(int x, int y) const { return modules.at(y * size + x) != 0; }
};

// Encodes `text` (UTF-8, 8-bit mode, error correction M).
QrMatrix encodeQrCode(const QString& text);
