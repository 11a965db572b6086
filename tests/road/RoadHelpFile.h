#pragma once
// A compiled help file (.chm) read as Windows' help viewer reads it, through
// the help storage of the system (itss), so that the roads can judge what
// the help shows elsewhere against what the help file holds.
#include <string>
#include <utility>
#include <vector>

#include "Bytes.h"

namespace road {

// A file the help file holds ("index.html"); nothing when it holds none.
tvmtest::Bytes FileInHelpFile(const std::string& helpFile, const std::string& name);

// The topics its contents file (NAME.hhc, of the help file's own name) lists,
// in order: each topic's title and page.
std::vector<std::pair<std::string, std::string>> HelpTopics(const std::string& helpFile);

}
