/*
 * Encodes text as a QR code through libqrencode and copies its modules into a byte grid.
 */
#include "platform/qr_code.h"

#include <qrencode.h>

QrMatrix encodeQrCode(const QString& text) {
    QrMatrix matrix;
    const QByteArray bytes = text.toUtf8();
    QRcode* code = QRcode_encodeData(int(bytes.size()),
                                     reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                                     QR_ECLEVEL_M);
    if (!code) return matrix;
    matrix.size = code->width;
    matrix.modules.resize(qsizetype(code->width) * code->width);
    // Only bit 0 of each libqrencode byte marks a dark module; the higher bits are dropped.
    for (int i = 0; i < code->width * code->width; ++i)
        matrix.modules[i] = (code->data[i] & 1) ? 1 : 0;
    QRcode_free(code);
    return matrix;
}
