#pragma once
// PDFium loaded at run time. `Binding` owns the library, the table of the C functions we
// call and the process-wide PDF lock; `Document`, `Page`, `TextPage` and `Bitmap` close
// their engine objects when they go out of scope. None of them may outlive the binding, nor
// be touched while it has given up the lock.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pdf/intake.h"

namespace vantorel::pdf {

// The engine's opaque handles and the plain structs we exchange.
namespace fpdf {
struct DocumentObj;
struct PageObj;
struct TextPageObj;
struct BitmapObj;
struct FormObj;
struct BookmarkObj;
struct DestObj;
struct PageObjectObj;
struct LinkObj;
struct ActionObj;
using Doc = DocumentObj*;
using Pg = PageObj*;
using Text = TextPageObj*;
using Bmp = BitmapObj*;
using Form = FormObj*;
using Bookmark = BookmarkObj*;
using Dest = DestObj*;
using Object = PageObjectObj*;
using Link = LinkObj*;
using Action = ActionObj*;
struct RectF {
  float left, top, right, bottom;
};
struct Matrix {
  float a, b, c, d, e, f;
};
// Four corner points of a transformed rectangle.
struct QuadPoints {
  float x1, y1, x2, y2, x3, y3, x4, y4;
};
}  // namespace fpdf

// Every engine function we call: return type, name, parameters. A missing one fails the binding.
#define VT_PDFIUM_FUNCTIONS(X)                                                                                        \
  X(void, FPDF_InitLibrary, ())                                                                                       \
  X(void, FPDF_DestroyLibrary, ())                                                                                    \
  X(unsigned long, FPDF_GetLastError, ())                                                                             \
  X(fpdf::Doc, FPDF_LoadMemDocument64, (const void* data, size_t size, const char* password))                         \
  X(void, FPDF_CloseDocument, (fpdf::Doc doc))                                                                        \
  X(int, FPDF_GetPageCount, (fpdf::Doc doc))                                                                          \
  X(int, FPDF_GetFormType, (fpdf::Doc doc))                                                                           \
  X(fpdf::Form, FPDFDOC_InitFormFillEnvironment, (fpdf::Doc doc, void* form_info))                                    \
  X(void, FPDFDOC_ExitFormFillEnvironment, (fpdf::Form form))                                                         \
  X(fpdf::Pg, FPDF_LoadPage, (fpdf::Doc doc, int index))                                                              \
  X(void, FPDF_ClosePage, (fpdf::Pg page))                                                                            \
  X(float, FPDF_GetPageWidthF, (fpdf::Pg page))                                                                       \
  X(float, FPDF_GetPageHeightF, (fpdf::Pg page))                                                                      \
  X(int, FPDFPage_GetRotation, (fpdf::Pg page))                                                                       \
  X(fpdf::Bmp, FPDFBitmap_CreateEx, (int width, int height, int format, void* first_scan, int stride))                \
  X(void*, FPDFBitmap_GetBuffer, (fpdf::Bmp bitmap))                                                                  \
  X(int, FPDFBitmap_GetStride, (fpdf::Bmp bitmap))                                                                    \
  X(void, FPDFBitmap_Destroy, (fpdf::Bmp bitmap))                                                                     \
  X(void, FPDF_RenderPageBitmap,                                                                                      \
    (fpdf::Bmp bitmap, fpdf::Pg page, int x, int y, int width, int height, int rotate, int flags))                    \
  X(void, FPDF_FFLDraw,                                                                                               \
    (fpdf::Form form, fpdf::Bmp bitmap, fpdf::Pg page, int x, int y, int width, int height, int rotate, int flags))   \
  X(fpdf::Text, FPDFText_LoadPage, (fpdf::Pg page))                                                                   \
  X(void, FPDFText_ClosePage, (fpdf::Text text))                                                                      \
  X(int, FPDFText_CountChars, (fpdf::Text text))                                                                      \
  X(unsigned, FPDFText_GetUnicode, (fpdf::Text text, int index))                                                      \
  X(int, FPDFText_GetCharBox, (fpdf::Text text, int index, double* left, double* right, double* bottom, double* top)) \
  X(int, FPDFText_GetLooseCharBox, (fpdf::Text text, int index, fpdf::RectF* rect))                                   \
  X(float, FPDFText_GetCharAngle, (fpdf::Text text, int index))                                                      \
  X(double, FPDFText_GetFontSize, (fpdf::Text text, int index))                                                       \
  X(int, FPDFText_GetMatrix, (fpdf::Text text, int index, fpdf::Matrix* matrix))                                      \
  X(int, FPDFText_CountRects, (fpdf::Text text, int start, int count))                                                \
  X(int, FPDFText_GetRect, (fpdf::Text text, int index, double* left, double* top, double* right, double* bottom))    \
  X(int, FPDFText_GetBoundedText,                                                                                     \
    (fpdf::Text text, double left, double top, double right, double bottom, char16_t* buffer, int length))           \
  X(int, FPDFText_GetCharOrigin, (fpdf::Text text, int index, double* x, double* y))                                  \
  X(unsigned long, FPDFText_GetFontInfo, (fpdf::Text text, int index, void* buffer, unsigned long length, int* flags)) \
  X(fpdf::Bookmark, FPDFBookmark_GetFirstChild, (fpdf::Doc doc, fpdf::Bookmark bookmark))                             \
  X(fpdf::Bookmark, FPDFBookmark_GetNextSibling, (fpdf::Doc doc, fpdf::Bookmark bookmark))                            \
  X(unsigned long, FPDFBookmark_GetTitle, (fpdf::Bookmark bookmark, void* buffer, unsigned long length))              \
  X(fpdf::Dest, FPDFBookmark_GetDest, (fpdf::Doc doc, fpdf::Bookmark bookmark))                                       \
  X(int, FPDFDest_GetDestPageIndex, (fpdf::Doc doc, fpdf::Dest dest))                                                 \
  X(int, FPDFPage_CountObjects, (fpdf::Pg page))                                                                      \
  X(fpdf::Object, FPDFPage_GetObject, (fpdf::Pg page, int index))                                                     \
  X(int, FPDFPageObj_GetType, (fpdf::Object object))                                                                  \
  X(int, FPDFPageObj_GetBounds, (fpdf::Object object, float* left, float* bottom, float* right, float* top))          \
  X(int, FPDFPageObj_GetRotatedBounds, (fpdf::Object object, fpdf::QuadPoints* quad))                                 \
  X(int, FPDFLink_Enumerate, (fpdf::Pg page, int* start, fpdf::Link* link))                                           \
  X(fpdf::Action, FPDFLink_GetAction, (fpdf::Link link))                                                              \
  X(int, FPDFLink_GetAnnotRect, (fpdf::Link link, fpdf::RectF* rect))                                                 \
  X(unsigned long, FPDFAction_GetType, (fpdf::Action action))                                                         \
  X(unsigned long, FPDFAction_GetURIPath, (fpdf::Doc doc, fpdf::Action action, void* buffer, unsigned long length))

struct Api {
#define VT_PDFIUM_FIELD(ret, name, params) ret(*name) params = nullptr;
  VT_PDFIUM_FUNCTIONS(VT_PDFIUM_FIELD)
#undef VT_PDFIUM_FIELD
};

// Render flags: draw annotations, and write R, G, B, A instead of B, G, R, A.
constexpr int kRenderFlags = 0x01 | 0x10;
constexpr int kBitmapBgra = 4;

class Binding {
 public:
  Binding(Binding&&) noexcept = default;
  Binding& operator=(Binding&&) = delete;
  ~Binding();
  const Api& api() const { return *api_; }

  // A binding kept between uses (an open document) gives the lock up while idle, so other
  // threads can use the engine meanwhile; its documents are touched only inside a `Use`,
  // from any thread. A thread inside a `Use` must not bind again (it would wait on itself).
  void release();
  // Takes the lock back after `release` (blocking); false when it was held already.
  bool hold();
  class Use {
   public:
    explicit Use(Binding& binding);
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use();

   private:
    Binding& binding_;
    bool took_;  // false when the lock was already held: the outer use gives it up
  };

 private:
  friend Result<Binding> bind();
  struct CloseLibrary {
    void operator()(void* handle) const;
  };
  Binding(std::unique_ptr<void, CloseLibrary> library, std::unique_ptr<Api> api);

  // The engine is destroyed and the lock given up in ~Binding, then the library is closed.
  std::unique_ptr<void, CloseLibrary> library_;
  std::unique_ptr<Api> api_;
};

// Loads the library from VANTOREL_PDFIUM_DIR (else the build's own folder), then by bare
// name; takes the PDF lock and initialises the engine. A thread that already holds a
// binding gets an error rather than waiting on itself.
[[nodiscard]] Result<Binding> bind();

// The engine's last error code in words.
std::string describe_error(unsigned long code);

class Document {
 public:
  // The bytes are not copied: they must outlive the document. The error text is the engine's.
  [[nodiscard]] static Result<Document> open(const Binding& binding, ByteView bytes);
  // How many times this process has asked the engine to load a document.
  static uint64_t loads();
  Document(Document&& other) noexcept;
  Document& operator=(Document&&) = delete;
  ~Document();

  const Api& api() const { return *api_; }
  fpdf::Doc handle() const { return doc_; }
  // The interactive form, or null when the document has none.
  fpdf::Form form() const { return form_; }
  // Saturated to the 16 bits of the engine's page numbers.
  uint16_t page_count() const;

 private:
  struct FormInfo;
  Document(const Api* api, fpdf::Doc doc);
  const Api* api_;
  fpdf::Doc doc_;
  std::unique_ptr<FormInfo> form_info_;  // the engine keeps a pointer to it while the form lives
  fpdf::Form form_ = nullptr;
};

class Page {
 public:
  // The error text names why the page could not be opened.
  [[nodiscard]] static Result<Page> open(const Document& doc, uint16_t index);
  Page(Page&& other) noexcept;
  Page& operator=(Page&&) = delete;
  ~Page();

  const Api& api() const { return *api_; }
  fpdf::Pg handle() const { return page_; }
  float width() const;   // points, /Rotate applied
  float height() const;  // points, /Rotate applied
  // Quarter turns clockwise, 0 to 3; anything else the engine reports counts as 0.
  uint8_t rotation() const;

 private:
  Page(const Api* api, fpdf::Pg page) : api_(api), page_(page) {}
  const Api* api_;
  fpdf::Pg page_;
};

class TextPage {
 public:
  // Nothing when the page's text layer cannot be loaded.
  static std::optional<TextPage> open(const Page& page);
  // Text layers loaded in this process so far.
  static uint64_t loads();
  TextPage(TextPage&& other) noexcept;
  TextPage& operator=(TextPage&&) = delete;
  ~TextPage();
  fpdf::Text handle() const { return text_; }

 private:
  TextPage(const Api* api, fpdf::Text text) : api_(api), text_(text) {}
  const Api* api_;
  fpdf::Text text_;
};

}  // namespace vantorel::pdf
