/* Conversions between plain text and composite data (rich text).
 *
 * ConvertItemToComposite turns the value of a text item into a CD record
 * stream; ConvertItemToText turns the value of a rich-text (or text) item into
 * plain text wrapped at a line length. Both read the value from a block of a
 * memory handle (item.h's BLOCKID: the handle as pool, a byte offset as block)
 * that begins with the 2-byte item type word, and hand back a new memory block
 * that the caller owns and frees with OSMemFree. They need no NotesInit, touch
 * no database and are thread-safe. docs/formats/rich-text.md shows the records
 * made and read and gives examples of both.
 *
 * Text is bytes, read as UTF-8: wrapping counts characters (a valid UTF-8
 * sequence is one character, every byte that is not part of one is a
 * character of its own and passes through unchanged), never splits a
 * multi-byte character, and breaks a word longer than the line at the line
 * length.
 *
 * Statuses: NOERROR; ERR_BAD_PARAMETER (a null output pointer, a value of
 * another item type, a length below 2, a style name longer than
 * MAXSTYLENAME, an offset and length that reach beyond the memory block);
 * ERR_BAD_HANDLE (the pool is no memory handle); ERR_MEMORY, ERR_BAD_SIZE (a
 * result beyond 64 MB), ERR_TOO_MANY_HANDLES. On failure *retHandle is NULLHANDLE and *retLength 0. */
#ifndef NOTESRT_API_CONVERT_H
#define NOTESRT_API_CONVERT_H

#include "item.h"
#include "memory.h"

/* ---- Paragraph delimiters (ConvertItemToComposite) ----------------------
 * The text is cut into lines at its line ends (see lineDelimiter below). Lines
 * are gathered into paragraphs; the flags, OR-ed, say which lines end or begin
 * one. Within a paragraph a line end is kept as a line break (a NUL byte in
 * the text run). With no flag the whole text is one paragraph.
 *
 * PARADELIM_BLANKLINE     An empty line ends the paragraph before it and is
 *                         itself an empty paragraph; the next line begins a
 *                         new one.
 * PARADELIM_INDENTEDLINE  A line beginning with a blank or a tab begins a new
 *                         paragraph (the indent stays in its text).
 * PARADELIM_ANYBLANKLINE  As PARADELIM_BLANKLINE, and a line of nothing but
 *                         blanks and tabs counts as empty too (it is then a
 *                         paragraph of its own that keeps those blanks).
 * PARADELIM_ANYLINE       Every line is a paragraph of its own.
 * PARADELIM_COLON         A line ending in a colon ends its paragraph: the
 *                         next line begins a new one.
 * Other bits are ignored. */
#define PARADELIM_BLANKLINE 0x0001
#define PARADELIM_INDENTEDLINE 0x0002
#define PARADELIM_ANYBLANKLINE 0x0004
#define PARADELIM_ANYLINE 0x0008
#define PARADELIM_COLON 0x0010

/* The longest style name (bytes, without its NUL) a style record holds. */
#define MAXSTYLENAME 35

/* The value at textValue, textValueLength bytes: the type word TYPE_TEXT
 * (0x0500, little-endian) and the text. Makes the record stream of that text:
 *   SIG_CD_PABDEFINITION (PABID 1, left-justified, single spacing, no margins
 *     or tabs), then, when styleFlag is non-zero and styleName is not empty,
 *   SIG_CD_STYLENAME naming that paragraph definition styleName, then for
 *   every paragraph:
 *   SIG_CD_PARAGRAPH (the first one followed by SIG_CD_PABREFERENCE to PABID
 *     1) and one or more SIG_CD_TEXT runs in the font fontId (a packed FONTID:
 *     face in the low byte, attributes, colour, point size in the high byte),
 *     each of at most 15000 text bytes: a line that does not fit the running
 *     run begins the next one with its line break, and a line longer than a
 *     run is cut between characters; an empty paragraph has one empty run.
 * Each record begins at an even offset (a 0 pad byte after an odd length).
 *
 * lineDelimiter (NUL-terminated; null or "" is the default) is what ends a
 * line in the text: by default each of CR LF, LF and CR; otherwise exactly
 * that byte sequence (other CR and LF bytes then stay in the text runs). A
 * line end at the very end of the text ends its last line and adds no empty
 * line. paraDelimiter: the PARADELIM_ flags above.
 *
 * *retHandle receives a new memory block of *retLength bytes: the type word
 * TYPE_COMPOSITE (0x0001), then the records. An empty text gives no records:
 * *retHandle NULLHANDLE, *retLength 0, NOERROR. The stream is as long as the
 * text needs (about the text's length and 12 bytes per paragraph); the caller
 * cuts it into items of whole records below the 64 KB item limit (a text of
 * at most 45000 bytes of ordinary prose gives one such item). reserved1 and
 * reserved2 are ignored (pass 0). */
NOTESAPI STATUS ConvertItemToComposite(BLOCKID textValue, DWORD textValueLength, DWORD fontId,
                                       const char *lineDelimiter, WORD paraDelimiter, DHANDLE *retHandle,
                                       DWORD *retLength, WORD styleFlag, const char *styleName, WORD reserved1,
                                       WORD reserved2);

/* The value at value, valueLength bytes: a type word and the value proper.
 *
 * TYPE_COMPOSITE: a CD record stream. Records are walked in order; a record
 * whose length is shorter than its header or reaches beyond the value ends
 * the walk (what came before is converted). What each kind gives:
 *   SIG_CD_PARAGRAPH         a new paragraph (the one before ends);
 *   SIG_CD_TEXT              its text; within it a NUL byte, CR LF, LF or CR
 *                            is a line break;
 *   SIG_CD_LINK2, SIG_CD_BUTTON  their text, in the running paragraph;
 *   SIG_CD_HOTSPOTBEGIN/END  nothing themselves: the text between them is kept;
 *   SIG_CD_TABLEBEGIN        ends the running paragraph; a table row is one
 *                            line, its cells separated by one tab; a
 *                            paragraph inside a cell is joined to the one
 *                            before with one blank;
 *   SIG_CD_TABLECELL         a tab before every cell of a row but the first;
 *                            a cell of another row begins a new line;
 *   SIG_CD_TABLEEND          ends the last row;
 *   pictures (SIG_CD_BITMAPHEADER, SIG_CD_GRAPHIC, the metafiles), OLE and
 *   DDE objects, document links (SIG_CD_LINKEXPORT2), page headers
 *   (SIG_CD_HEADER), paragraph definitions and references, style names, font
 *   tables and every other kind: nothing.
 * A paragraph gives its text and then a line end, once it holds a text run
 * (even an empty one) or is followed by another paragraph; a paragraph
 * record at the very end of the value with nothing after it gives nothing;
 * and when the value begins inside a paragraph (text before any paragraph
 * record), a line break at its very start gives nothing (the item before
 * ended that line). So a stream made by ConvertItemToComposite and cut into
 * items between any two records converts item by item to the text of the
 * whole stream, except that a line longer than 15000 bytes may be split.
 *
 * TYPE_TEXT: plain text; every CR LF, LF, CR ends a line, and each line is a
 * paragraph. A line end at the very end of the text ends its last line.
 *
 * Each paragraph line (between two line breaks) is wrapped at lineLength
 * characters (0: not wrapped): a line is broken at the last blank that lets
 * it fit (the blanks at a break are dropped), and a word longer than the line
 * is broken at the line length. lineDelimiter (NUL-terminated; null or "" is
 * LF) is written at the end of every line, the last one included.
 * expandTabs non-zero: every tab becomes blanks up to the next column that is
 * a multiple of 8 (counted in the paragraph line, before wrapping); zero: tabs
 * are kept and count as one character (a tab is then also a place to break).
 *
 * *retHandle receives a new memory block of *retLength bytes holding the text
 * alone (no type word, no NUL). No text (an empty value, a stream without
 * text): *retHandle NULLHANDLE, *retLength 0, NOERROR. */
NOTESAPI STATUS ConvertItemToText(BLOCKID value, DWORD valueLength, const char *lineDelimiter, WORD lineLength,
                                  DHANDLE *retHandle, DWORD *retLength, WORD expandTabs);

#endif
