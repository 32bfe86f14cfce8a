// vokulo-check: loops of jumps (and map changes into "AUTO") that never wait and never end.
//
// Inside a loop that lets no time pass nothing outside the script changes: the action spot, the
// last choice and battle stay as they are, and a flag changes only by the loop's own commands.
// So when a test of the loop gives the same answer every round, a run that goes round once goes
// round for ever. Such loops are found as simple cycles of the commands that do not wait, each
// checked for a way to take it: its tests must agree with one another, and nothing on it may
// make a tested value change from round to round.
#include <algorithm>
#include <functional>

#include "scriptscan.h"

namespace vkcheck {

constexpr long LOOPSTEPS = 400000;       // steps of the search before it gives up
constexpr int LOOPFINDINGS = 10;         // loops reported per script
constexpr int JUMPSSHOWN = 4;            // jumps of a loop a finding names

struct loopnode {
    std::string map;
    long at;
    node *n;
    std::vector<std::pair<int, edge>> out;   // index of the node led to, and the edge
    int component = -1;                      // its strongly connected component
};

struct loopgraph {
    std::vector<loopnode> nodes;
    std::map<std::pair<std::string, long>, int> index;
    long steps = 0;
    std::map<std::string, int> reported;     // loops reported per map
    std::vector<bool> onloop;                // the node lies on a loop already reported
};

// Commands after which an "IFTALK" may answer otherwise: they move or turn characters.
static bool moveschars(const node &n) {
    static const char *moving[] = {"MOVECHAR", "JUMPCHAR", "LOOKAT", "CHARDIR", "LOADCHAR", "DELCHAR", "FRAME", "CHANGEMAP"};
    for (const char *w : moving)
        if (n.command && n.word == w) return true;
    return false;
}

static bool holds(const std::string &op, int flag, int value) {
    return (op == "EQ" && flag == value) || (op == "LT" && flag < value) || (op == "GT" && flag > value) || (op == "NE" && flag != value);
}

// Whether a run can go round the cycle: its tests agree and give the same answer every round.
static bool feasible(const loopgraph &g, const std::vector<int> &cycle, const std::vector<edge> &taken) {
    size_t len = cycle.size();
    bool moving = false;
    for (int i : cycle) moving = moving || moveschars(*g.nodes[static_cast<size_t>(i)].n);
    std::map<int, std::vector<std::pair<size_t, bool>>> flagtests;   // flag: (position, holds)
    std::map<std::string, int> otheranswers;                          // test and operands: answer
    std::map<std::string, std::string> matched;                        // test word: operands it matched
    for (size_t p = 0; p < len; ++p) {
        const node &n = *g.nodes[static_cast<size_t>(cycle[p])].n;
        const edge &e = taken[p];
        if (e.outcome < 0) continue;
        if (n.word == "CHECK" || n.word == "IFFLAG") {   // outcome 1: the flag test holds
            flagtests[n.ops[0].value].push_back({p, e.outcome == 1});
            continue;
        }
        if (n.word == "IFTALK" && moving) return false;
        std::string operands;
        for (size_t k = 0; k + 1 < n.ops.size(); ++k) operands += std::to_string(n.ops[k].value) + ",";
        auto prior = otheranswers.find(n.word + ":" + operands);
        if (prior != otheranswers.end() && prior->second != e.outcome) return false;
        otheranswers[n.word + ":" + operands] = e.outcome;
        // The action spot, the chosen row and the battle's end are one value each: two different
        // operands cannot both match (two characters may share a cell, so "IFTALK" can).
        if (e.outcome == 1 && n.word != "IFTALK") {
            auto m = matched.find(n.word);
            if (m != matched.end() && m->second != operands) return false;
            matched[n.word] = operands;
        }
    }
    for (auto &ft : flagtests) {
        int flag = ft.first;
        // What the loop itself does to the flag: an added amount changes it every round; a set
        // value holds from there on round the cycle.
        std::vector<std::pair<size_t, int>> sets;
        for (size_t p = 0; p < len; ++p) {
            const node &n = *g.nodes[static_cast<size_t>(cycle[p])].n;
            if (!n.command || n.ops.empty() || n.ops[0].value != flag) continue;
            if (n.word == "ADDTOFLAG" && n.ops[1].value != 0) return false;   // the loop may end
            if (n.word == "SETFLAG") sets.push_back({p, n.ops[1].value});
        }
        std::vector<std::tuple<std::string, int, bool>> free;   // tests of the value the loop found
        for (auto &t : ft.second) {
            const node &n = *g.nodes[static_cast<size_t>(cycle[t.first])].n;
            const std::string &op = n.ops[1].text;
            int value = n.ops[2].value;
            if (sets.empty()) {
                free.push_back({op, value, t.second});
                continue;
            }
            // The last "SETFLAG" before the test, going back round the cycle.
            int set = sets.back().second;
            for (auto &s : sets)
                if (s.first < t.first) set = s.second;
            if (holds(op, set, value) != t.second) return false;
        }
        if (free.empty()) continue;
        std::vector<int> candidates = {0};
        for (auto &f : free)
            for (int d : {-1, 0, 1}) candidates.push_back(std::get<1>(f) + d);
        if (!state.flagswritten.count(flag)) candidates = {0};
        bool any = false;
        for (int c : candidates) {
            bool all = true;
            for (auto &f : free) all = all && holds(std::get<0>(f), c, std::get<1>(f)) == std::get<2>(f);
            any = any || all;
        }
        if (!any) return false;
    }
    return true;
}

// The name of the block a node stands in, for the finding.
static std::string blockname(const loopnode &l) {
    const blockinfo *b = blockof(scripts.at(l.map), l.at);
    return b ? "\"" + b->name + "\"" : "the start";
}

static void reportloop(loopgraph &g, const std::vector<int> &cycle, const std::vector<edge> &taken) {
    for (int i : cycle) g.onloop[static_cast<size_t>(i)] = true;
    // Tests whose answer is fixed (a flag no script writes, say) are no condition.
    bool conditions = false;
    for (size_t p = 0; p < cycle.size(); ++p)
        conditions = conditions || (taken[p].outcome >= 0 && staticoutcome(*g.nodes[static_cast<size_t>(cycle[p])].n) < 0);
    // The map change of an "AUTO" block into its own map, with nothing to stop it.
    for (size_t p = 0; p < cycle.size(); ++p) {
        const loopnode &l = g.nodes[static_cast<size_t>(cycle[p])];
        if (l.n->word != "CHANGEMAP" || conditions || taken[p].map != l.map) continue;
        script &s = scripts.at(l.map);
        if (g.reported[l.map]++ >= LOOPFINDINGS) return;
        error(s.file->path, l.n->line,
              "\"AUTO\" reaches this \"CHANGEMAP\" to its own map \"" + l.map +
                  "\" with no condition before it: the map change runs \"AUTO\" again, for ever, and the game hangs");
        return;
    }
    // The jumps that make the loop, from the node the search started at.
    std::string path;
    size_t firstjump = cycle.size();
    int jumps = 0;
    for (size_t p = 0; p < cycle.size(); ++p) {
        if (!taken[p].jump) continue;
        if (++jumps > JUMPSSHOWN) {
            path += ", and so on back";
            break;
        }
        const loopnode &l = g.nodes[static_cast<size_t>(cycle[p])];
        const loopnode &to = g.nodes[static_cast<size_t>(cycle[(p + 1) % cycle.size()])];
        if (firstjump == cycle.size()) firstjump = p;
        path += (path.empty() ? "" : ", then ") + l.n->word + " at line " + std::to_string(l.n->line) + (l.map != to.map ? " of " + l.map + ".scr" : "") +
                " goes to " + (to.map != l.map ? to.map + "'s " : "") + blockname(to);
    }
    if (firstjump == cycle.size()) return;
    const loopnode &where = g.nodes[static_cast<size_t>(cycle[firstjump])];
    if (g.reported[where.map]++ >= LOOPFINDINGS) return;
    error(scripts.at(where.map).file->path, where.n->line,
          "a loop with no command that waits or ends the run: " + path +
              "; a run that goes round it once goes round for ever and the game hangs");
}

// Simple cycles through `start` among nodes of a higher index, each checked as it closes.
static void cyclesfrom(loopgraph &g, int start) {
    std::vector<int> path = {start};
    std::vector<edge> taken;
    std::vector<bool> onpath(g.nodes.size(), false);
    onpath[static_cast<size_t>(start)] = true;
    bool found = false;   // one loop through a node is enough to report
    std::function<void(int)> walk = [&](int v) {
        for (auto &o : g.nodes[static_cast<size_t>(v)].out) {
            if (found || ++g.steps > LOOPSTEPS) return;
            int w = o.first;
            if (w == start) {
                taken.push_back(o.second);
                found = feasible(g, path, taken);
                if (found) reportloop(g, path, taken);
                taken.pop_back();
                continue;
            }
            if (w < start || onpath[static_cast<size_t>(w)] || g.nodes[static_cast<size_t>(w)].component != g.nodes[static_cast<size_t>(start)].component)
                continue;
            onpath[static_cast<size_t>(w)] = true;
            path.push_back(w);
            taken.push_back(o.second);
            walk(w);
            taken.pop_back();
            path.pop_back();
            onpath[static_cast<size_t>(w)] = false;
        }
    };
    walk(start);
}

// The commands that let no time pass, with the ways a run goes between them.
static void buildgraph(loopgraph &g) {
    for (auto &kv : scripts)
        for (long at : kv.second.scanned) {
            node &n = nodeat(kv.second, at);
            if (waits(n)) continue;
            g.index[{kv.first, at}] = static_cast<int>(g.nodes.size());
            g.nodes.push_back({kv.first, at, &n, {}});
        }
    for (loopnode &l : g.nodes)
        for (const edge &e : successors(scripts.at(l.map), *l.n, true)) {
            auto to = g.index.find({e.map, e.to});
            if (to != g.index.end()) l.out.push_back({to->second, e});
        }
}

// Tarjan's strongly connected components, without recursion; only nodes of one component can
// lie on one cycle.
static void components(loopgraph &g) {
    size_t n = g.nodes.size();
    std::vector<int> low(n, -1), order(n, -1), stack;
    std::vector<bool> instack(n, false);
    int counter = 0, count = 0;
    for (size_t root = 0; root < n; ++root) {
        if (order[root] >= 0) continue;
        std::vector<std::pair<int, size_t>> work = {{static_cast<int>(root), 0}};
        while (!work.empty()) {
            int v = work.back().first;
            size_t &next = work.back().second;
            if (next == 0 && order[static_cast<size_t>(v)] < 0) {
                order[static_cast<size_t>(v)] = low[static_cast<size_t>(v)] = counter++;
                stack.push_back(v);
                instack[static_cast<size_t>(v)] = true;
            }
            auto &out = g.nodes[static_cast<size_t>(v)].out;
            if (next < out.size()) {
                int w = out[next++].first;
                if (order[static_cast<size_t>(w)] < 0)
                    work.push_back({w, 0});
                else if (instack[static_cast<size_t>(w)])
                    low[static_cast<size_t>(v)] = std::min(low[static_cast<size_t>(v)], order[static_cast<size_t>(w)]);
                continue;
            }
            if (low[static_cast<size_t>(v)] == order[static_cast<size_t>(v)]) {
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    instack[static_cast<size_t>(w)] = false;
                    g.nodes[static_cast<size_t>(w)].component = count;
                } while (w != v);
                ++count;
            }
            work.pop_back();
            if (!work.empty()) {
                int u = work.back().first;
                low[static_cast<size_t>(u)] = std::min(low[static_cast<size_t>(u)], low[static_cast<size_t>(v)]);
            }
        }
    }
}

void checkloops() {
    loopgraph g;
    buildgraph(g);
    components(g);
    g.onloop.assign(g.nodes.size(), false);
    for (int v = 0; v < static_cast<int>(g.nodes.size()) && g.steps <= LOOPSTEPS; ++v)
        if (!g.onloop[static_cast<size_t>(v)]) cyclesfrom(g, v);
    if (g.steps > LOOPSTEPS)
        for (auto &kv : scripts)
            warning(kv.second.file->path, 1, "the check for loops that never wait stopped early: the jumps make too many paths");
}

}  // namespace vkcheck
