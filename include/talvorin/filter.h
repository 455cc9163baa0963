/* Conversion filters: the interface between TALVORIN and a filter library.

   A filter converts between a foreign file (a web page, a word-processor
   document, a Markdown note...) and a rich-text value in composite data. A
   filter is a shared library that exports one C function,
   TalvorinFilterEntry (declared below; its name is
   TALVORIN_FILTER_ENTRY_NAME, its type TalvorinFilterFunction). One library
   serves one direction: an import filter reads the foreign file and writes
   the intermediate file; an export filter reads the intermediate file and
   writes the foreign file. NOTES.INI lists import filters in EDITIMPn
   entries and export filters in EDITEXPn entries; docs/filters.md tells how
   a library name there is found on disk and how to write and install one.

   The filter is called in a short-lived run of the worker (talvohst in its
   Import2RT or ExportRT2File mode), between the runtime's start and end, so
   a filter may call the runtime. A filter that crashes or hangs ends only
   that run: the caller ends a run that passes NOTES.INI's FilterTimeLimit
   (seconds, default 60) and reports a crash by its signal.

   The intermediate file: the 16-bit little-endian item type 1 (rich text),
   then the composite-data record stream with its pad bytes, nothing else
   (docs/formats/rich-text.md lays out every record). After an import the
   package puts a paragraph reference to paragraph definition 1 ahead of what
   the filter wrote, so a filter that writes paragraph definition 1 first
   governs the text that follows it.

   The call:
     file     the foreign file's path (NUL-terminated): read by an import
              filter, written by an export filter (it exists, empty, beside
              the caller's target, which it replaces only when the filter
              returns 0; open it for writing with truncation).
     options  the options of the NOTES.INI entry or of the caller, blanks
              trimmed; NULL when there are none.
     zero     always 0.
     three    always 3.
     block    an import block (struct TalvorinImportBlock) for an import
              filter, an export block (struct TalvorinExportBlock) for an
              export filter.
   The result is 0 on success, any other value on failure (the caller's
   result then; the caller removes the files of a failed run). */
#ifndef TALVORIN_FILTER_H
#define TALVORIN_FILTER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The name of the entry point every filter library exports. */
#define TALVORIN_FILTER_ENTRY_NAME "TalvorinFilterEntry"

/* Item type at the start of an intermediate file. */
#define TALVORIN_FILTER_TYPE_RICHTEXT 1

/* The default font identifier an import filter is given: face 1 (Helvetica),
   plain, colour 0 (black), 10 points. */
#define TALVORIN_FILTER_DEFAULT_FONT 0x0A000001u

/* Given to an import filter: 104 bytes, zero-filled. */
struct TalvorinImportBlock {
  char intermediateFile[100]; /* NUL-terminated: the file the filter writes */
  uint32_t defaultFont;       /* TALVORIN_FILTER_DEFAULT_FONT */
};

/* Given to an export filter: 732 bytes, zero-filled. */
struct TalvorinExportBlock {
  char intermediateFile[732]; /* NUL-terminated: the file the filter reads */
};

/* Marks the entry point exported from a library built with hidden symbols. */
#if defined(__GNUC__)
#define TALVORIN_FILTER_EXPORT __attribute__((visibility("default")))
#else
#define TALVORIN_FILTER_EXPORT
#endif

/* The entry point a filter library defines (the name is
   TALVORIN_FILTER_ENTRY_NAME); declared here so that a filter's definition is
   checked against the contract. */
TALVORIN_FILTER_EXPORT uint16_t TalvorinFilterEntry(const char *file, const char *options, uint16_t zero,
                                                    uint16_t three, void *block);

/* Its type, for the loader that finds it by name. */
typedef uint16_t (*TalvorinFilterFunction)(const char *file, const char *options, uint16_t zero, uint16_t three,
                                           void *block);

#ifdef __cplusplus
}
#endif

#endif /* TALVORIN_FILTER_H */
