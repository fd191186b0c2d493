#include "shell/PngRowReader.h"

#include "shell/PictureReader.h"
#include "shell/PictureSampler.h"

#include <QIODevice>
#include <QVector>
#include <csetjmp>
#include <png.h>

namespace {
// A libpng error jumps back to decode(); these functions own nothing that would need destroying.
extern "C" void readData(png_structp png, png_bytep data, size_t length)
{
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    if (device->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length)) {
        png_error(png, "the file ends early");
    }
}

extern "C" void onError(png_structp png, png_const_charp message)
{
    auto* error = static_cast<char*>(png_get_error_ptr(png));
    qstrncpy(error, message, 128);
    png_longjmp(png, 1);
}

extern "C" void onWarning(png_structp, png_const_charp) {}

// libpng may jump out of any call here: it touches C++ objects only through pointers, and makes
// none of its own.
bool decode(png_structp png, png_infop info, PictureSampler* sampler, QVector<QRgb>* row)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (quint64(width) * height > quint64(kMaxImagePixels) || width > kMaxImageSide ||
        height > kMaxImageSide) {
        png_error(png, "too many pixels");
    }
    // Every colour type to 8-bit RGBA, in QRgb's byte order.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr(png);
#else
    png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
    png_set_swap_alpha(png);
#endif
    // Interlace passes are read as the small pictures they are and placed by the sampler: the
    // library's own de-interlacing needs the whole picture.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) {
        png_error(png, "unexpected row layout");
    }
    row->resize(int(width));
    png_bytep buffer = reinterpret_cast<png_bytep>(row->data());
    const int passes = interlace == PNG_INTERLACE_ADAM7 ? PNG_INTERLACE_ADAM7_PASSES : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const bool whole = passes == 1;
        const png_uint_32 rows = whole ? height : PNG_PASS_ROWS(height, pass);
        const png_uint_32 columns = whole ? width : PNG_PASS_COLS(width, pass);
        if (rows == 0 || columns == 0) {
            continue; // the library skips empty passes too
        }
        const int firstRow = whole ? 0 : PNG_PASS_START_ROW(pass);
        const int rowShift = whole ? 0 : PNG_PASS_ROW_SHIFT(pass);
        const int firstColumn = whole ? 0 : PNG_PASS_START_COL(pass);
        const int columnStep = whole ? 1 : 1 << PNG_PASS_COL_SHIFT(pass);
        for (png_uint_32 r = 0; r < rows; ++r) {
            const int y = firstRow + int(r << rowShift);
            if (whole && y > sampler->region().bottom()) {
                return true; // nothing below is wanted
            }
            png_read_row(png, buffer, nullptr);
            sampler->addPixels(y, firstColumn, columnStep, row->constData(), int(columns));
        }
    }
    return true;
}
} // namespace

bool PngRowReader::read(QIODevice* device, PictureSampler* sampler, QString* error)
{
    char message[128] = "";
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, onError, onWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = QStringLiteral("out of memory");
        return false;
    }
    png_set_read_fn(png, device, readData);
    // Only what the pixels need: text, profiles and unknown chunks are neither inflated nor kept.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    QVector<QRgb> row;
    const bool decoded = decode(png, info, sampler, &row);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded) {
        *error = QString::fromLatin1(message);
    }
    return decoded;
}
