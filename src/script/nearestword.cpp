// The nearest word to a misspelt one: the "did you mean" of the game's error lines and the checker.
#include <algorithm>
#include <cctype>

#include "script.h"

namespace vk {

// Edit distance with swaps of neighbouring letters counted as one slip.
static int editdistance(const std::string &a, const std::string &b) {
    size_t n = a.size(), m = b.size();
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
    for (size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j) {
            int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

std::string nearestword(const std::string &word, const std::vector<std::string> &candidates) {
    std::string upper = word;
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string best;
    int bestd = 0;
    for (const std::string &c : candidates) {
        if (c == word) continue;
        int d = editdistance(upper, c);
        // Short words need a closer match: a slip in a three-letter word makes another word.
        int allowed = c.size() <= 3 ? 1 : 2;
        if (upper == c) d = 0;
        if (d <= allowed && (best.empty() || d < bestd)) {
            best = c;
            bestd = d;
        }
    }
    return best;
}

}  // namespace vk
