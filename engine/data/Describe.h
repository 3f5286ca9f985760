#pragma once
// The registered components as a designer reads them: every type with its
// fields (how each is written, whether a scene may set it or the game sets
// it while running, the numbers it accepts, the value it starts with) and
// the methods a button may call. `haul --describe` prints it; the component
// list of docs/DESIGNERS.md is this Markdown.
#include <string>

namespace haul {

std::string DescribeComponentsMarkdown();
std::string DescribeComponentsJson();

}  // namespace haul
