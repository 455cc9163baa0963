// Filter benchmark: a generated HTML file of about 5 MB (fixed seed: headings,
// paragraphs of styled runs and links, tables), then, in the same run,
//   1. the HTML import filter's entry (read the file, parse it, write the
//      intermediate file) against gumbo alone on the same file (read it,
//      parse it, free the tree): the goal is at most 3 times gumbo;
//   2. the HTML and DOCX export filters' entries on the intermediate file
//      the import wrote, in MB/s of rich text read and of file written.
// Each time is the best of REPEAT runs. Usage:
//   filters_bench HTMLIMP.so HTMLEXP.so DOCXEXP.so [MEGABYTES] [REPEAT]
// Prints times and ratios; it checks nothing (the tests do).
#include <dlfcn.h>
#include <gumbo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "talvorin/filter.h"

namespace {

// Resolves the filter entry point from a shared object. The handle is never closed, because the
// returned pointer is valid only while the library stays mapped. A library that cannot be loaded
// or lacks the entry name ends the process with exit code 2, so callers never see a null function.
TalvorinFilterFunction load(const char *path) {
  void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    std::exit(2);
  }
  auto entry = reinterpret_cast<TalvorinFilterFunction>(dlsym(handle, TALVORIN_FILTER_ENTRY_NAME));
  if (entry == nullptr) std::exit(2);
  return entry;
}

std::string makeHtml(size_t bytes) {
  // The standard fixes the sequence this engine yields for a seed, and the plain modulo below
  // avoids the library distributions, whose results differ between implementations.
  std::mt19937 random(17);
  const char *words[] = {"order", "desk", "lamp", "chair", "paper", "ready", "delayed", "Grüße", "Köln", "report",
                         "quarter", "figures", "the", "and", "of", "with", "naïve", "café", "price", "total"};
  auto sentence = [&](int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += std::string(i ? " " : "") + words[random() % 20];
    return s;
  };
  std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Bench</title></head><body>\n";
  int section = 0;
  // The size is tested only between sections, so the last one is always completed and the result
  // runs past the requested bytes by up to one section plus the closing tags.
  while (html.size() < bytes) {
    html += "<h2>Section " + std::to_string(++section) + "</h2>\n";
    for (int p = 0; p < 6; ++p) {
      html += "<p>" + sentence(12) + " <b>" + sentence(3) + "</b> " + sentence(8) + " <span style=\"color:#ff0000\">" +
              sentence(2) + "</span> <a href=\"https://example.org/" + std::to_string(section) + "\">" + sentence(2) +
              "</a> <i>" + sentence(4) + "</i> " + sentence(10) + ".</p>\n";
    }
    html += "<table>";
    for (int r = 0; r < 4; ++r) {
      html += "<tr>";
      for (int c = 0; c < 3; ++c) html += "<td>" + sentence(3) + "</td>";
      html += "</tr>";
    }
    html += "</table>\n";
  }
  return html + "</body></html>\n";
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Keeps the minimum rather than the mean, since interference from the rest of the system can only
// lengthen a run. With repeat below 1, work is not called and the starting 1e30 comes back.
double best(int repeat, const std::function<void()> &work) {
  double fastest = 1e30;
  for (int i = 0; i < repeat; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return fastest;
}

// A file that cannot be examined counts as 0 bytes.
off_t fileSize(const std::string &path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 ? s.st_size : 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: filters_bench HTMLIMP.so HTMLEXP.so DOCXEXP.so [MEGABYTES] [REPEAT]\n");
    return 2;
  }
  // Loading comes before the temporary directory is made, so an exit inside load leaves nothing on
  // disk.
  const TalvorinFilterFunction htmlImport = load(argv[1]), htmlExport = load(argv[2]), docxExport = load(argv[3]);
  const double megabytes = argc > 4 ? std::atof(argv[4]) : 5.0;
  const int repeat = argc > 5 ? std::atoi(argv[5]) : 5;
  // Must be a writable array: mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/talvorin-filters-bench.XXXXXX";
  const std::string dir = mkdtemp(pattern);
  const std::string input = dir + "/input.html", intermediate = dir + "/rich.cd";
  const std::string htmlOut = dir + "/out.html", docxOut = dir + "/out.docx";
  {
    // The inner scope closes the stream, which flushes it, before the file is measured and read.
    std::ofstream out(input, std::ios::binary);
    out << makeHtml(static_cast<size_t>(megabytes * 1024 * 1024));
  }
  const double inputMb = fileSize(input) / 1048576.0;

  const double gumboSeconds = best(repeat, [&] {
    // Reading is timed too, because the import filter also starts from the file. The text must
    // outlive the parse tree, whose nodes point into it.
    const std::string html = readFile(input);
    GumboOutput *output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  });
  TalvorinImportBlock importBlock{};
  // Copying at most one byte less than the field keeps the final zero from the initialisation as
  // terminator.
  std::strncpy(importBlock.intermediateFile, intermediate.c_str(), sizeof importBlock.intermediateFile - 1);
  importBlock.defaultFont = TALVORIN_FILTER_DEFAULT_FONT;
  uint16_t status = 0;
  // Codes are OR-ed over the runs, so one failing run is enough to stop below; codes 1 and 2 would
  // print as 3.
  const double importSeconds = best(repeat, [&] { status |= htmlImport(input.c_str(), nullptr, 0, 3, &importBlock); });
  if (status != 0) {
    std::fprintf(stderr, "import failed: %u\n", status);
    return 1;
  }
  const double richMb = fileSize(intermediate) / 1048576.0;
  TalvorinExportBlock exportBlock{};
  std::strncpy(exportBlock.intermediateFile, intermediate.c_str(), sizeof exportBlock.intermediateFile - 1);
  // Status is still 0 here, so it gathers export codes only. Both exports run before it is tested.
  const double htmlSeconds = best(repeat, [&] { status |= htmlExport(htmlOut.c_str(), nullptr, 0, 3, &exportBlock); });
  const double docxSeconds = best(repeat, [&] { status |= docxExport(docxOut.c_str(), nullptr, 0, 3, &exportBlock); });
  if (status != 0) {
    std::fprintf(stderr, "export failed: %u\n", status);
    return 1;
  }
  std::printf("input: %.2f MB of HTML; rich text: %.2f MB of CD records; best of %d runs\n", inputMb, richMb, repeat);
  std::printf("gumbo alone (read + parse + free)    %8.1f ms  %6.1f MB/s\n", gumboSeconds * 1e3, inputMb / gumboSeconds);
  // For example, 5 MB imported in 0.12 s against 0.05 s for gumbo prints 120.0 ms, 41.7 MB/s and
  // 2.40.
  std::printf("HTML import filter (file to records) %8.1f ms  %6.1f MB/s  %.2f x gumbo (goal <= 3)\n",
              importSeconds * 1e3, inputMb / importSeconds, importSeconds / gumboSeconds);
  // Both rates divide by the same time: first the records read, then the file written.
  std::printf("HTML export filter                   %8.1f ms  %6.1f MB/s of records, %6.1f MB/s written (%.2f MB)\n",
              htmlSeconds * 1e3, richMb / htmlSeconds, fileSize(htmlOut) / 1048576.0 / htmlSeconds,
              fileSize(htmlOut) / 1048576.0);
  std::printf("DOCX export filter                   %8.1f ms  %6.1f MB/s of records, %6.1f MB/s written (%.2f MB)\n",
              docxSeconds * 1e3, richMb / docxSeconds, fileSize(docxOut) / 1048576.0 / docxSeconds,
              fileSize(docxOut) / 1048576.0);
  // The files go first, as rmdir removes only an empty directory.
  for (const std::string &file : {input, intermediate, htmlOut, docxOut}) unlink(file.c_str());
  rmdir(dir.c_str());
  return 0;
}
