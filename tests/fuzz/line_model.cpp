/*
 * Splits the whole data into lines in one pass, as a plain reference to hold a reader's answers
 * against.
 */
#include "line_model.h"

std::vector<ModelLine> modelLines(const std::string& data, size_t capacity)
{
    // Without a 0x1A, find gives npos and substr takes everything.
    std::string content = data.substr(0, data.find('\x1A'));
    std::vector<ModelLine> lines;
    size_t place = 0;
    while (place < content.size()) {
        size_t end = content.find('\r', place);
        if (end == std::string::npos)
            end = content.size();
        ModelLine line;
        line.whole = content.substr(place, end - place);
        line.kept = line.whole.substr(0, capacity);
        line.cut = line.whole.size() > capacity;
        lines.push_back(line);
        // A last line without a CR puts place past the end, which stops the loop.
        place = end + 1;
        if (place < content.size() && content[place] == '\n')
            ++place;
    }
    return lines;
}

ModelLine modelLine(const std::vector<ModelLine>& lines, size_t index)
{
    if (index < lines.size())
        return lines[index];
    return ModelLine{std::string(), std::string(), false};
}
