#include "maintain/duplicate_groups.h"

#include "maintain/duplicate_file.h"
#include "maintain/name_parts.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <span>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace jov::maintain {

const NameTable& nameTable(NameKind kind) {
    static const NameTable authors{"authors", "authors", "pk_authors", "author_name", "cod_author", "author"};
    static const NameTable subjects{"subjects", "subjects", "pk_subjects", "subject", "cod_subject", "subject"};
    return kind == NameKind::Authors ? authors : subjects;
}

std::int64_t DuplicateGroup::lines() const {
    std::int64_t n = 0;
    for (const NameRow& r : spellings)
        n += r.lines;
    return n;
}

int DuplicateGroup::pairTier(std::size_t i, std::size_t j) const {
    if (oneName[i] == oneName[j])
        return 1;
    return surelyOne[i] == surelyOne[j] ? 2 : 3;
}

std::size_t pairCount(const std::vector<DuplicateGroup>& groups) {
    std::size_t n = 0;
    for (const DuplicateGroup& g : groups)
        n += g.spellings.size() * (g.spellings.size() - 1) / 2;
    return n;
}

namespace {

using Id = std::uint32_t;

std::uint64_t pairKey(Id a, Id b) {
    if (a > b)
        std::swap(a, b);
    return (std::uint64_t{a} << 32) | b;
}

std::uint64_t hashOf(char tag, std::u32string_view s) {
    return std::hash<std::u32string_view>{}(s)*31 + static_cast<unsigned char>(tag);
}

// The texts one edit apart from s share one of these with it: s itself and s with one character
// left out. Two texts one swap apart share one too. Each text's hash is a polynomial of its
// characters, so that the hashes of s without each of its characters come from sums over s
// rather than from a copy of s for each.
template <class F> void eachDeletion(std::u32string_view s, F&& f) {
    constexpr std::uint64_t base = 0x100000001b3ULL;
    const std::size_t n = s.size();
    // prefix[k]: the hash of the first k characters; power[k]: base to the k.
    std::vector<std::uint64_t> prefix(n + 1, 0), power(n + 1, 1);
    for (std::size_t i = 0; i < n; ++i) {
        prefix[i + 1] = prefix[i] * base + s[i] + 1;
        power[i + 1] = power[i] * base;
    }
    auto tagged = [](std::uint64_t h) { return h * 31 + static_cast<unsigned char>('d'); };
    f(tagged(prefix[n]));
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && s[i] == s[i - 1])
            continue; // the same text as leaving out the one before
        // The first i characters, shifted past the n - 1 - i after the one left out, and those.
        const std::uint64_t after = prefix[n] - prefix[i + 1] * power[n - 1 - i];
        f(tagged(prefix[i] * power[n - 1 - i] + after));
    }
}

class UnionFind {
public:
    explicit UnionFind(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), Id{0}); }
    Id find(Id x) {
        while (parent_[x] != x)
            x = parent_[x] = parent_[parent_[x]];
        return x;
    }
    void join(Id a, Id b) {
        a = find(a);
        b = find(b);
        if (a != b)
            parent_[std::max(a, b)] = std::min(a, b);
    }
    void reset(Id x) { parent_[x] = x; }

private:
    std::vector<Id> parent_;
};

bool moreUsed(const NameRow& a, const NameRow& b) {
    return a.lines != b.lines ? a.lines > b.lines : a.key < b.key;
}

// f(from, to) over 0 to n: many items in pieces on threads of their own, each piece apart, all done
// when it returns.
template <class F> void inPieces(std::size_t n, F&& f) {
    constexpr std::size_t perThread = 2000;
    const unsigned cores = std::thread::hardware_concurrency();
    const std::size_t threads = std::min<std::size_t>({cores == 0 ? 1 : cores, 8, n / perThread});
    if (threads <= 1) {
        f(std::size_t{0}, n);
        return;
    }
    std::vector<std::thread> workers;
    const std::size_t piece = (n + threads - 1) / threads;
    for (std::size_t from = piece; from < n; from += piece)
        workers.emplace_back([&f, from, to = std::min(n, from + piece)] { f(from, to); });
    f(std::size_t{0}, piece);
    for (std::thread& t : workers)
        t.join();
}

} // namespace

class DuplicateFinder::Impl {
public:
    Impl(NameKind kind, bool grouping) : kind_(kind), grouping_(grouping) {}

    NameKind kind_;
    bool grouping_;
    std::vector<DuplicateGroup> groups_;
    std::size_t compared_ = 0;

    void update(const std::vector<NameRow>& rows, const std::vector<NotSame>& marks);
    std::optional<LikeRow> likeOf(const std::string& name) const;

private:
    struct Entry {
        NameRow row;
        bool alive = false;
        AuthorName author;
        SubjectName subject;
        Id surname = 0; // of the authors' surnames
        std::vector<std::pair<Id, std::uint8_t>> edges;
    };
    struct Surname {
        std::u32string characters;
        std::vector<Id> members;
        std::vector<Id> alike; // other surnames
    };

    std::vector<Entry> entries_;
    std::vector<Id> free_;
    std::unordered_map<std::int64_t, Id> byKey_;
    std::unordered_map<std::string, std::vector<Id>> byFold_, byWords_, byStem_, byCore_;
    // The lists of byFold_ and byWords_ that hold two names or more: one name each.
    std::unordered_set<const std::vector<Id>*> sharedNames_;
    void addOneName(std::unordered_map<std::string, std::vector<Id>>& index, const std::string& text, Id id) {
        std::vector<Id>& list = index[text];
        list.push_back(id);
        if (list.size() == 2)
            sharedNames_.insert(&list);
    }
    std::vector<Surname> surnames_;
    std::unordered_map<std::string, Id> surnameIds_;
    // Surnames by their deletions and their first three letters; subjects by the deletions of
    // their folds and stems. A hash stands for its text: a collision only offers a pair to compare.
    std::unordered_multimap<std::uint64_t, Id> surnameVariants_, subjectVariants_;
    std::vector<std::uint32_t> seen_; // the names one connect() has compared, by stamp
    std::uint32_t stamp_ = 0;
    std::vector<std::uint32_t> keptIn_; // the entries one update() has found in its rows, by stamp
    std::uint32_t kept_ = 0;

    bool authors() const { return kind_ == NameKind::Authors; }
    bool oneName(const Entry& a, const Entry& b) const {
        return authors() ? a.author.fold == b.author.fold || a.author.words == b.author.words
                         : a.subject.fold == b.subject.fold;
    }
    void add(const NameRow& row);
    void remove(Id id);
    void connect(Id id);
    // The names that the tiers may join with e: consider(other, tier of the surnames) for each,
    // some more than once. s is the record of e's surname (authors), which e need not be among.
    template <class F> void eachCandidate(const Entry& e, const Surname* s, F&& consider) const;
    void newStamp();
    void link(Id a, Id b, int tier);
    Id surnameOf(const std::string& key);
    // The surnames alike with one that is not among them yet.
    std::vector<Id> alikeSurnames(const std::u32string& characters, const std::string& key) const;
    void subjectVariants(const SubjectName& s, const std::function<void(std::uint64_t)>& f) const;
    void regroup(const std::vector<NotSame>& marks);
};

std::vector<Id> DuplicateFinder::Impl::alikeSurnames(const std::u32string& characters, const std::string& key) const {
    // The surnames alike, among those one edit apart and those that begin with the same three
    // letters (where Jaro–Winkler weighs most).
    std::unordered_set<Id> candidates;
    auto collect = [&](std::uint64_t h) {
        auto [from, to] = surnameVariants_.equal_range(h);
        for (auto it = from; it != to; ++it)
            candidates.insert(it->second);
    };
    eachDeletion(characters, collect);
    if (characters.size() >= 3)
        collect(hashOf('p', std::u32string_view(characters).substr(0, 3)));
    collect(hashOf('s', toCharacters(scannerReading(key))));
    std::vector<Id> alike;
    for (Id other : candidates)
        if (surnamesAlike(characters, surnames_[other].characters))
            alike.push_back(other);
    return alike;
}

Id DuplicateFinder::Impl::surnameOf(const std::string& key) {
    if (auto it = surnameIds_.find(key); it != surnameIds_.end())
        return it->second;
    const Id id = static_cast<Id>(surnames_.size());
    surnameIds_.emplace(key, id);
    Surname s;
    s.characters = toCharacters(key);
    s.alike = alikeSurnames(s.characters, key);
    for (Id other : s.alike)
        surnames_[other].alike.push_back(id);
    eachDeletion(s.characters, [&](std::uint64_t h) { surnameVariants_.emplace(h, id); });
    if (s.characters.size() >= 3)
        surnameVariants_.emplace(hashOf('p', std::u32string_view(s.characters).substr(0, 3)), id);
    surnameVariants_.emplace(hashOf('s', toCharacters(scannerReading(key))), id);
    surnames_.push_back(std::move(s));
    return id;
}

void DuplicateFinder::Impl::subjectVariants(const SubjectName& s, const std::function<void(std::uint64_t)>& f) const {
    for (const std::string* text : {&s.fold, &s.stem}) {
        const std::u32string c = toCharacters(*text);
        if (c.size() >= subjectSlipLength)
            eachDeletion(c, f);
    }
}

void DuplicateFinder::Impl::link(Id a, Id b, int tier) {
    entries_[a].edges.emplace_back(b, static_cast<std::uint8_t>(tier));
    entries_[b].edges.emplace_back(a, static_cast<std::uint8_t>(tier));
}

void DuplicateFinder::Impl::newStamp() {
    if (++stamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        stamp_ = 1;
    }
}

template <class F> void DuplicateFinder::Impl::eachCandidate(const Entry& e, const Surname* s, F&& consider) const {
    if (authors()) {
        if (e.author.surname.empty() || !s)
            return;
        // Compared only where the first given names can agree; a name without one agrees with all.
        for (Id other : s->members)
            if (e.author.givenLetters & entries_[other].author.givenLetters)
                consider(other, 2);
        for (Id alike : s->alike)
            for (Id other : surnames_[alike].members)
                if (e.author.givenLetters & entries_[other].author.givenLetters)
                    consider(other, 3);
        // Equal but for the particles of one or both.
        auto considerAll = [&](const std::vector<Id>& names) {
            for (Id other : names)
                if (e.author.givenLetters & entries_[other].author.givenLetters)
                    consider(other, 3);
        };
        const std::string& core = e.author.surnameCore;
        if (!core.empty()) {
            if (auto it = surnameIds_.find(core); it != surnameIds_.end())
                considerAll(surnames_[it->second].members);
            if (auto it = byCore_.find(core); it != byCore_.end())
                considerAll(it->second);
        }
        if (auto it = byCore_.find(e.author.surname); it != byCore_.end())
            considerAll(it->second);
        return;
    }
    if (auto it = byStem_.find(e.subject.stem); !e.subject.stem.empty() && it != byStem_.end())
        for (Id other : it->second)
            consider(other, 0);
    subjectVariants(e.subject, [&](std::uint64_t h) {
        auto [from, to] = subjectVariants_.equal_range(h);
        for (auto it = from; it != to; ++it)
            consider(it->second, 0);
    });
}

void DuplicateFinder::Impl::connect(Id id) {
    Entry& e = entries_[id];
    newStamp();
    seen_[id] = stamp_;
    // One name (tier 1) is no pair of its own: regroup() joins the names of one fold, or of the same
    // words, from their lists, so that a hundred rows of one name make no ten thousand pairs.
    auto consider = [&](Id other, int surnames) {
        if (seen_[other] == stamp_ || !entries_[other].alive)
            return;
        seen_[other] = stamp_;
        const Entry& o = entries_[other];
        if (oneName(e, o))
            return;
        const int tier = authors() ? authorTier(e.author, o.author, surnames) : subjectTier(e.subject, o.subject);
        if (tier > 0)
            link(id, other, tier);
    };
    eachCandidate(e, authors() && !e.author.surname.empty() ? &surnames_[e.surname] : nullptr, consider);
}

std::optional<LikeRow> DuplicateFinder::Impl::likeOf(const std::string& name) const {
    Entry probe;
    probe.row.name = name;
    std::optional<std::pair<Id, int>> best;
    auto offer = [&](Id other, int tier) {
        if (!best || tier < best->second ||
            (tier == best->second && moreUsed(entries_[other].row, entries_[best->first].row)))
            best = std::make_pair(other, tier);
    };
    // The names compared, kept here rather than in the stamps of the rows, so that names are
    // compared on several threads at once.
    std::unordered_set<Id> seen;
    auto consider = [&](Id other, int surnames) {
        if (!entries_[other].alive || !seen.insert(other).second)
            return;
        const Entry& o = entries_[other];
        if (oneName(probe, o)) {
            offer(other, 1);
            return;
        }
        const int tier =
            authors() ? authorTier(probe.author, o.author, surnames) : subjectTier(probe.subject, o.subject);
        if (tier > 0)
            offer(other, tier);
    };
    auto oneNameOf = [&](const std::unordered_map<std::string, std::vector<Id>>& index, const std::string& text) {
        if (auto it = index.find(text); it != index.end())
            for (Id other : it->second)
                consider(other, 1);
    };
    if (authors()) {
        probe.author = parseAuthorName(name);
        if (probe.author.fold.empty())
            return std::nullopt;
        oneNameOf(byFold_, probe.author.fold);
        oneNameOf(byWords_, probe.author.words);
        Surname unknown;
        const Surname* s = nullptr;
        if (!probe.author.surname.empty()) {
            if (auto it = surnameIds_.find(probe.author.surname); it != surnameIds_.end()) {
                s = &surnames_[it->second];
            } else {
                unknown.characters = toCharacters(probe.author.surname);
                unknown.alike = alikeSurnames(unknown.characters, probe.author.surname);
                s = &unknown;
            }
        }
        eachCandidate(probe, s, consider);
    } else {
        probe.subject = parseSubject(name);
        if (probe.subject.fold.empty())
            return std::nullopt;
        oneNameOf(byFold_, probe.subject.fold);
        eachCandidate(probe, nullptr, consider);
    }
    if (!best)
        return std::nullopt;
    return LikeRow{entries_[best->first].row, best->second};
}

void DuplicateFinder::Impl::add(const NameRow& row) {
    Id id;
    if (!free_.empty()) {
        id = free_.back();
        free_.pop_back();
    } else {
        id = static_cast<Id>(entries_.size());
        entries_.emplace_back();
        seen_.push_back(0);
    }
    Entry& e = entries_[id];
    e.row = row;
    e.alive = true;
    e.edges.clear();
    byKey_[row.key] = id;
    ++compared_;
    if (authors()) {
        e.author = parseAuthorName(row.name);
        if (e.author.fold.empty())
            return; // a name of blanks and dots alone is like no name
        if (!e.author.surname.empty())
            e.surname = surnameOf(e.author.surname);
        if (grouping_)
            connect(id);
        addOneName(byFold_, e.author.fold, id);
        addOneName(byWords_, e.author.words, id);
        if (!e.author.surname.empty())
            surnames_[e.surname].members.push_back(id);
        if (!e.author.surnameCore.empty())
            byCore_[e.author.surnameCore].push_back(id);
    } else {
        e.subject = parseSubject(row.name);
        if (e.subject.fold.empty())
            return;
        if (grouping_)
            connect(id);
        addOneName(byFold_, e.subject.fold, id);
        byStem_[e.subject.stem].push_back(id);
        subjectVariants(e.subject, [&](std::uint64_t h) { subjectVariants_.emplace(h, id); });
    }
}

void DuplicateFinder::Impl::remove(Id id) {
    Entry& e = entries_[id];
    auto drop = [this, id](std::unordered_map<std::string, std::vector<Id>>& index, const std::string& text) {
        if (auto it = index.find(text); it != index.end()) {
            std::erase(it->second, id);
            if (it->second.size() < 2)
                sharedNames_.erase(&it->second);
            if (it->second.empty())
                index.erase(it);
        }
    };
    if (authors()) {
        drop(byFold_, e.author.fold);
        drop(byWords_, e.author.words);
        drop(byCore_, e.author.surnameCore);
        if (!e.author.surname.empty() && !e.author.fold.empty())
            std::erase(surnames_[e.surname].members, id);
    } else {
        drop(byFold_, e.subject.fold);
        drop(byStem_, e.subject.stem);
        if (!e.subject.fold.empty())
            subjectVariants(e.subject, [&](std::uint64_t h) {
                auto [from, to] = subjectVariants_.equal_range(h);
                for (auto it = from; it != to; ++it)
                    if (it->second == id) {
                        subjectVariants_.erase(it);
                        break;
                    }
            });
    }
    for (const auto& [other, tier] : e.edges)
        std::erase_if(entries_[other].edges, [id](const auto& edge) { return edge.first == id; });
    e.edges.clear();
    e.alive = false;
    byKey_.erase(e.row.key);
    free_.push_back(id);
}

void DuplicateFinder::Impl::update(const std::vector<NameRow>& rows, const std::vector<NotSame>& marks) {
    compared_ = 0;
    if (++kept_ == 0) {
        std::fill(keptIn_.begin(), keptIn_.end(), 0);
        kept_ = 1;
    }
    keptIn_.resize(entries_.size(), 0);
    // The rows to read again (a new key, or a name changed) and the entries they or their going end.
    std::vector<const NameRow*> again;
    std::vector<Id> stale;
    std::unordered_set<std::int64_t> newKeys;
    for (const NameRow& r : rows) {
        auto it = byKey_.find(r.key);
        if (it == byKey_.end()) {
            if (newKeys.insert(r.key).second)
                again.push_back(&r);
            continue;
        }
        const Id id = it->second;
        if (keptIn_[id] == kept_)
            continue; // a key's first row counts
        keptIn_[id] = kept_;
        if (entries_[id].row.name == r.name) {
            entries_[id].row.lines = r.lines;
        } else {
            stale.push_back(id);
            again.push_back(&r);
        }
    }
    for (Id id = 0; id < entries_.size(); ++id)
        if (entries_[id].alive && keptIn_[id] != kept_)
            stale.push_back(id);
    for (Id id : stale)
        remove(id);
    for (const NameRow* r : again)
        add(*r);
    if (grouping_)
        regroup(marks);
}

void DuplicateFinder::Impl::regroup(const std::vector<NotSame>& marks) {
    constexpr Id none = ~Id{0};
    // Only names paired with another, or of one name with another, can be in a group; most are in none.
    std::vector<Id> active;
    std::vector<Id> local(entries_.size(), none);
    auto activate = [&](Id i) {
        if (local[i] == none) {
            local[i] = static_cast<Id>(active.size());
            active.push_back(i);
        }
    };
    // In the order of their names, so that the same rows give the same sets.
    std::vector<const std::vector<Id>*> oneNameLists(sharedNames_.begin(), sharedNames_.end());
    std::sort(oneNameLists.begin(), oneNameLists.end(),
              [](const std::vector<Id>* a, const std::vector<Id>* b) { return *a < *b; });
    for (const std::vector<Id>* list : oneNameLists)
        for (Id i : *list)
            activate(i);
    for (Id i = 0; i < entries_.size(); ++i)
        if (entries_[i].alive && !entries_[i].edges.empty())
            activate(i);
    const std::size_t m = active.size();

    // The marks that still hold, both keys with the names marked, between names that are paired.
    std::unordered_set<std::uint64_t> apart;
    for (const NotSame& mark : marks) {
        auto a = byKey_.find(mark.key1), b = byKey_.find(mark.key2);
        if (a != byKey_.end() && b != byKey_.end() && local[a->second] != none && local[b->second] != none &&
            a->second != b->second && entries_[a->second].row.name == mark.name1 &&
            entries_[b->second].row.name == mark.name2)
            apart.insert(pairKey(local[a->second], local[b->second]));
    }

    // One name: the spellings joined by tier 1. A set that holds two spellings marked apart is
    // taken back into its spellings, which the rules below then treat as any other.
    UnionFind one(m);
    for (const std::vector<Id>* list : oneNameLists)
        for (std::size_t k = 1; k < list->size(); ++k)
            one.join(local[(*list)[0]], local[(*list)[k]]);
    std::vector<std::vector<Id>> takenBack; // the sets taken back into their spellings
    for (std::uint64_t k : apart) {
        const Id root = one.find(static_cast<Id>(k >> 32));
        if (root != one.find(static_cast<Id>(k & 0xFFFFFFFF)))
            continue;
        std::vector<Id>& set = takenBack.emplace_back();
        for (Id li = 0; li < m; ++li)
            if (one.find(li) == root)
                set.push_back(li);
        for (Id li : set)
            one.reset(li);
    }
    // The one-name sets, each with its spellings (local numbers) from members[start[x]] on.
    std::vector<Id> nodeOf(m, none), rootNode(m, none);
    std::size_t nodes = 0;
    for (Id li = 0; li < m; ++li) {
        const Id root = one.find(li);
        if (rootNode[root] == none)
            rootNode[root] = static_cast<Id>(nodes++);
        nodeOf[li] = rootNode[root];
    }
    std::vector<Id> start(nodes + 1, 0), members(m);
    for (Id li = 0; li < m; ++li)
        ++start[nodeOf[li] + 1];
    for (std::size_t x = 0; x < nodes; ++x)
        start[x + 1] += start[x];
    {
        std::vector<Id> fill(start.begin(), start.end() - 1);
        for (Id li = 0; li < m; ++li)
            members[fill[nodeOf[li]]++] = li;
    }
    auto membersOf = [&](Id x) {
        return std::span<const Id>(members.data() + start[x], members.data() + start[x + 1]);
    };
    auto author = [&](Id li) -> const AuthorName& { return entries_[active[li]].author; };

    // The pairs between one-name sets, at their lowest tier; sets with spellings marked apart are no pair.
    std::unordered_set<std::uint64_t> apartNodes;
    for (std::uint64_t k : apart)
        apartNodes.insert(pairKey(nodeOf[k >> 32], nodeOf[k & 0xFFFFFFFF]));
    struct NodeEdge {
        Id a, b;
        std::uint8_t tier;
    };
    std::vector<NodeEdge> nodeEdges;
    for (const std::vector<Id>& set : takenBack)
        for (std::size_t p = 0; p < set.size(); ++p)
            for (std::size_t q = p + 1; q < set.size(); ++q) {
                const Id a = std::min(nodeOf[set[p]], nodeOf[set[q]]), b = std::max(nodeOf[set[p]], nodeOf[set[q]]);
                if (a != b && oneName(entries_[active[set[p]]], entries_[active[set[q]]]) &&
                    !apartNodes.contains(pairKey(a, b)))
                    nodeEdges.push_back({a, b, 1});
            }
    for (Id li = 0; li < m; ++li)
        for (const auto& [j, tier] : entries_[active[li]].edges) {
            const Id a = nodeOf[li], b = nodeOf[local[j]];
            if (a < b && !apartNodes.contains(pairKey(a, b)))
                nodeEdges.push_back({a, b, tier});
            else if (b < a && !apartNodes.contains(pairKey(a, b)))
                nodeEdges.push_back({b, a, tier});
        }
    std::sort(nodeEdges.begin(), nodeEdges.end(), [](const NodeEdge& x, const NodeEdge& y) {
        return std::tie(x.a, x.b, x.tier) < std::tie(y.a, y.b, y.tier);
    });
    nodeEdges.erase(std::unique(nodeEdges.begin(), nodeEdges.end(),
                                [](const NodeEdge& x, const NodeEdge& y) { return x.a == y.a && x.b == y.b; }),
                    nodeEdges.end());
    // Each set's neighbours with the tier of their pair, from near[nearStart[x]] on.
    std::vector<Id> nearStart(nodes + 1, 0);
    for (const NodeEdge& e : nodeEdges) {
        ++nearStart[e.a + 1];
        ++nearStart[e.b + 1];
    }
    for (std::size_t x = 0; x < nodes; ++x)
        nearStart[x + 1] += nearStart[x];
    std::vector<std::pair<Id, std::uint8_t>> near(nodeEdges.size() * 2);
    {
        std::vector<Id> fill(nearStart.begin(), nearStart.end() - 1);
        for (const NodeEdge& e : nodeEdges) {
            near[fill[e.a]++] = {e.b, e.tier};
            near[fill[e.b]++] = {e.a, e.tier};
        }
    }
    auto neighbours = [&](Id x) {
        return std::span<const std::pair<Id, std::uint8_t>>(near.data() + nearStart[x], near.data() + nearStart[x + 1]);
    };

    // Two one-name sets that are not one person whatever their surnames: marked apart, or (authors)
    // no spelling of one has given names and a tag that allow a spelling of the other.
    auto markedSets = [&](Id y, Id z) { return apartNodes.contains(pairKey(y, z)); };
    auto clashingSets = [&](Id y, Id z) {
        for (Id a : membersOf(y))
            for (Id b : membersOf(z))
                if (givenNamesTier(author(a), author(b)) > 0)
                    return false;
        return true;
    };
    // Whether the given names of two sets agree without a nickname or another spelling: a name
    // joined to two others only by such likeness ("Michael" to "Mike" and "Micheal") does not make
    // them two people.
    auto plainlyAgree = [&](Id x, Id y) {
        for (Id a : membersOf(x))
            for (Id b : membersOf(y))
                if (givenNamesTier(author(a), author(b)) == 2)
                    return true;
        return false;
    };
    // A set could be several people when two sets it is paired with are not one person.
    std::vector<char> couldBeSeveral(nodes, 0);
    std::vector<char> plain;
    for (Id x = 0; x < nodes; ++x) {
        const auto around = neighbours(x);
        if (around.size() < 2)
            continue;
        plain.assign(around.size(), 0);
        if (authors())
            for (std::size_t p = 0; p < around.size(); ++p)
                plain[p] = plainlyAgree(x, around[p].first) ? 1 : 0;
        bool several = false;
        for (std::size_t p = 0; p < around.size() && !several; ++p)
            for (std::size_t q = p + 1; q < around.size() && !several; ++q)
                several = markedSets(around[p].first, around[q].first) ||
                          (authors() && plain[p] && plain[q] && clashingSets(around[p].first, around[q].first));
        couldBeSeveral[x] = several ? 1 : 0;
    }

    // Surely one person: closed over the pairs of tiers 1 and 2; then perhaps one person, over all.
    UnionFind surely(nodes), perhaps(nodes);
    for (const NodeEdge& e : nodeEdges) {
        if (couldBeSeveral[e.a] || couldBeSeveral[e.b])
            continue;
        if (e.tier <= 2)
            surely.join(e.a, e.b);
        perhaps.join(e.a, e.b);
    }
    // A set whose other possible people have all been found one person after all ("M. Brennan"
    // beside "Mike Brennan" and "Micheal Brennan", both "Michael Brennan") is perhaps that person.
    // Each round decides on the groups of the round before, and joins only to sets settled then.
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<Id> joining;
        for (Id x = 0; x < nodes; ++x) {
            if (!couldBeSeveral[x])
                continue;
            Id person = none;
            bool single = true;
            for (const auto& [y, tier] : neighbours(x)) {
                if (couldBeSeveral[y])
                    continue;
                const Id root = perhaps.find(y);
                single = single && (person == none || person == root);
                person = root;
            }
            if (single && person != none)
                joining.push_back(x);
        }
        for (Id x : joining) {
            for (const auto& [y, tier] : neighbours(x))
                if (!couldBeSeveral[y])
                    perhaps.join(x, y);
            changed = true;
        }
        for (Id x : joining)
            couldBeSeveral[x] = 0;
    }

    // The groups: the sets of each perhaps-one-person root, in the order of the sets.
    std::vector<Id> byRoot(nodes);
    std::iota(byRoot.begin(), byRoot.end(), Id{0});
    std::vector<Id> rootOf(nodes);
    for (Id x = 0; x < nodes; ++x)
        rootOf[x] = perhaps.find(x);
    std::stable_sort(byRoot.begin(), byRoot.end(), [&](Id x, Id y) { return rootOf[x] < rootOf[y]; });

    groups_.clear();
    std::unordered_map<Id, std::size_t> groupOf; // a perhaps-root's group
    for (std::size_t from = 0; from < nodes;) {
        std::size_t to = from;
        std::size_t size = 0;
        while (to < nodes && rootOf[byRoot[to]] == rootOf[byRoot[from]])
            size += membersOf(byRoot[to++]).size();
        const std::span<const Id> sets(byRoot.data() + from, byRoot.data() + to);
        const Id root = rootOf[byRoot[from]];
        from = to;
        if (size < 2)
            continue;
        if (size > largestGroup) {
            // Shown as its pairs: of one name, each spelling beside the set's most used; the others
            // as they were found.
            auto pair = [&](const NameRow& a, const NameRow& b, int tier) {
                DuplicateGroup g;
                g.tier = tier;
                g.spellings = moreUsed(b, a) ? std::vector<NameRow>{b, a} : std::vector<NameRow>{a, b};
                g.oneName = {0, tier == 1 ? 0 : 1};
                g.surelyOne = {0, tier <= 2 ? 0 : 1};
                groups_.push_back(std::move(g));
            };
            for (Id x : sets) {
                const auto of = membersOf(x);
                const Id most = *std::min_element(of.begin(), of.end(), [&](Id a, Id b) {
                    return moreUsed(entries_[active[a]].row, entries_[active[b]].row);
                });
                for (Id li : of)
                    if (li != most)
                        pair(entries_[active[most]].row, entries_[active[li]].row, 1);
                for (const auto& [y, tier] : neighbours(x))
                    if (x < y && tier == 1 && rootOf[y] == root && !couldBeSeveral[y])
                        pair(entries_[active[of[0]]].row, entries_[active[membersOf(y)[0]]].row, 1);
            }
            for (Id x : sets)
                for (Id li : membersOf(x))
                    for (const auto& [j, tier] : entries_[active[li]].edges) {
                        const Id lj = local[j];
                        const Id y = nodeOf[lj];
                        if (li < lj && x != y && rootOf[y] == root && !couldBeSeveral[y] && !markedSets(x, y))
                            pair(entries_[active[li]].row, entries_[j].row, tier);
                    }
            continue;
        }
        struct Member {
            const NameRow* row;
            int oneName;
            int surelyOne;
        };
        std::vector<Member> list;
        std::vector<Id> surelyRoots;
        for (std::size_t k = 0; k < sets.size(); ++k) {
            const Id sr = surely.find(sets[k]);
            auto at = std::find(surelyRoots.begin(), surelyRoots.end(), sr);
            if (at == surelyRoots.end())
                at = surelyRoots.insert(surelyRoots.end(), sr);
            for (Id li : membersOf(sets[k]))
                list.push_back(
                    {&entries_[active[li]].row, static_cast<int>(k), static_cast<int>(at - surelyRoots.begin())});
        }
        std::sort(list.begin(), list.end(), [](const Member& a, const Member& b) { return moreUsed(*a.row, *b.row); });
        DuplicateGroup g;
        g.tier = sets.size() == 1 ? 1 : surelyRoots.size() == 1 ? 2 : 3;
        for (const Member& mb : list) {
            g.spellings.push_back(*mb.row);
            g.oneName.push_back(mb.oneName);
            g.surelyOne.push_back(mb.surelyOne);
        }
        groupOf[root] = groups_.size();
        groups_.push_back(std::move(g));
    }

    // Each name that could be several people, under every group of a name it is paired with.
    for (Id x = 0; x < nodes; ++x) {
        if (!couldBeSeveral[x])
            continue;
        std::vector<std::size_t> under;
        for (const auto& [y, tier] : neighbours(x)) {
            if (couldBeSeveral[y])
                continue;
            if (auto it = groupOf.find(rootOf[y]); it != groupOf.end())
                under.push_back(it->second);
        }
        std::sort(under.begin(), under.end());
        under.erase(std::unique(under.begin(), under.end()), under.end());
        for (std::size_t g : under)
            for (Id li : membersOf(x))
                groups_[g].couldBe.push_back(entries_[active[li]].row);
    }
    for (DuplicateGroup& g : groups_)
        std::sort(g.couldBe.begin(), g.couldBe.end(), moreUsed);

    std::sort(groups_.begin(), groups_.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        if (a.tier != b.tier)
            return a.tier < b.tier;
        const std::int64_t la = a.lines(), lb = b.lines();
        if (la != lb)
            return la > lb;
        return std::lexicographical_compare(a.spellings.begin(), a.spellings.end(), b.spellings.begin(),
                                            b.spellings.end(),
                                            [](const NameRow& x, const NameRow& y) { return x.key < y.key; });
    });
}

DuplicateFinder::DuplicateFinder(NameKind kind, bool grouping) : impl_(std::make_unique<Impl>(kind, grouping)) {}
DuplicateFinder::~DuplicateFinder() = default;

NameKind DuplicateFinder::kind() const {
    return impl_->kind_;
}

void DuplicateFinder::update(const std::vector<NameRow>& rows, const std::vector<NotSame>& marks) {
    impl_->update(rows, marks);
}

void DuplicateFinder::refresh(const std::filesystem::path& file) {
    std::vector<NameRow> rows = readNames(file, impl_->kind_);
    std::vector<NotSame> marks = readNotSame(file, impl_->kind_);
    impl_->update(rows, marks);
}

const std::vector<DuplicateGroup>& DuplicateFinder::groups() const {
    return impl_->groups_;
}

std::size_t DuplicateFinder::lastCompared() const {
    return impl_->compared_;
}

std::vector<std::optional<LikeRow>> DuplicateFinder::likeOf(const std::vector<std::string>& names) const {
    std::vector<std::optional<LikeRow>> found(names.size());
    // Each piece reads the rows alone.
    inPieces(names.size(), [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            found[i] = impl_->likeOf(names[i]);
    });
    return found;
}

std::vector<DuplicateGroup> findGroups(NameKind kind, const std::vector<NameRow>& rows,
                                       const std::vector<NotSame>& marks) {
    DuplicateFinder finder(kind);
    finder.update(rows, marks);
    return finder.groups();
}

} // namespace jov::maintain
