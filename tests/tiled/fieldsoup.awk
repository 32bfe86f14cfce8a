# A seeded soup of map-file fields for tests/tiled/run.sh: keywords, numbers of every length and sign,
# words, quoted texts, blanks and every kind of separator, after "TILESET,", "land," and "MAP," in turn.
# usage: awk -v seed=N -f fieldsoup.awk
function pick(n) { return int(rand() * n) }
function number(   s, k, i) {
    s = pick(4) == 0 ? (pick(2) ? "-" : "+") : ""
    k = 1 + pick(pick(5) == 0 ? 13 : 4)
    for (i = 0; i < k; ++i) s = s pick(10)
    return s
}
function token(   r) {
    r = pick(40)
    if (r < 18) return number()
    if (r < 20) return "TILESET"
    if (r < 22) return "MAP"
    if (r < 23) return "END"
    if (r < 25) return "land"
    if (r < 27) return "\"" (pick(2) ? "la,nd" : number()) (pick(3) ? "\"" : "") (pick(3) ? "" : "x")
    if (r < 29) return ""
    if (r < 31) return number() "ab"
    if (r < 33) return " " number() " "
    if (r < 35) return "\t" number()
    if (r < 37) return "1\"2\"3"
    return "a b"
}
function sep(   r) {
    r = pick(20)
    if (r < 13) return ","
    if (r < 15) return "\n"
    if (r < 17) return "\r\n"
    if (r < 18) return "\r"
    if (r < 19) return ", \n"
    return " ,"
}
BEGIN {
    srand(seed)
    n = 100 + pick(6000)
    out = (pick(4) ? "TILESET," : "") (pick(3) ? "land," : "") "MAP,"
    for (i = 0; i < n; ++i) out = out token() sep()
    printf "%s", out
}
