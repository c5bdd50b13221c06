#!/usr/bin/env python3
"""Makes src/Map/MapUtil/Legacy/LetterPairs.inc: for each single-byte legacy code page, how often each
letter follows another (or starts or ends a word) in the languages written in it, learnt from the
words of Debian's hunspell dictionaries. The code-page chooser scores the words of a reading with
these tables. The output is committed, so the build needs no dictionary; run this again after
changing the languages:

    apt-get install hunspell-cs hunspell-sk ... (the packages of LANGUAGES below)
    python3 scripts/make-letter-pairs.py > src/Map/MapUtil/Legacy/LetterPairs.inc
"""

import math
import os
import sys
import unicodedata

DICTIONARY_DIRS = ["/usr/share/hunspell", "/usr/share/myspell"]

# The languages of each code page, by dictionary (its Debian package in the comment).
LANGUAGES = {
    "Windows1250": [
        "cs_CZ",  # hunspell-cs
        "sk_SK",  # hunspell-sk
        "pl_PL",  # hunspell-pl
        "hu_HU",  # hunspell-hu
        "ro_RO",  # hunspell-ro
        "hr_HR",  # hunspell-hr
        "sl_SI",  # hunspell-sl
        "sr_Latn_RS",  # hunspell-sr
    ],
    "Windows1251": [
        "ru_RU",  # hunspell-ru
        "uk_UA",  # hunspell-uk
        "be_BY",  # hunspell-be
        "bg_BG",  # hunspell-bg
        "sr_RS",  # hunspell-sr
    ],
    "Windows1252": [
        "en_US",  # hunspell-en-us
        "fr_FR",  # hunspell-fr
        "de_DE",  # hunspell-de-de
        "es_ES",  # hunspell-es
        "pt_PT",  # hunspell-pt-pt
        "it_IT",  # hunspell-it
        "sv_SE",  # hunspell-sv
        "da_DK",  # hunspell-da
        "nl_NL",  # hunspell-nl
        "nb_NO",  # hunspell-no
        "is_IS",  # hunspell-is
        "ca_ES",  # hunspell-ca
        "et_EE",  # myspell-et
    ],
}

PYTHON_CODEC = {"Windows1250": "cp1250", "Windows1251": "cp1251", "Windows1252": "cp1252"}

# Symbols 0 and 1: the edge of a word (before its first letter, after its last) and an apostrophe
# inside it.
EDGE, APOSTROPHE = 0, 1


def dictionary_words(name):
    for folder in DICTIONARY_DIRS:
        dic = os.path.join(folder, name + ".dic")
        if os.path.exists(dic):
            break
    else:
        sys.exit("make-letter-pairs: no dictionary %s (install its package)" % name)
    encoding = "utf-8"
    with open(dic[:-4] + ".aff", "rb") as aff:
        for line in aff:
            if line.startswith(b"SET "):
                encoding = line[4:].strip().decode("ascii").lower()
                break
    with open(dic, "rb") as f:
        lines = f.read().decode(encoding, errors="replace").splitlines()
    for line in lines[1:]:
        if not line or line[0] in "\t #":
            continue
        word = line.split("/")[0].split("\t")[0].split(" ")[0].strip()
        if word:
            yield word


def letters_of(codec):
    """The letters of a code page, lower case, in byte order."""
    letters = []
    for b in range(256):
        try:
            c = bytes([b]).decode(codec)
        except UnicodeDecodeError:
            continue
        # Letters of words: not the micro sign or the florin, which texts use as signs.
        if unicodedata.category(c) in ("Ll", "Lu") and c not in "\u00b5\u0192":
            lower = c.lower()
            if len(lower) == 1 and lower not in letters and (lower.encode(codec, errors="ignore") or lower.isascii()):
                letters.append(lower)
    return sorted(set(letters), key=lambda c: (ord(c) >= 0x80, c.encode(codec)))


def pair_counts(code_page):
    """Letter pairs of each language of a code page, each language weighing alike."""
    codec = PYTHON_CODEC[code_page]
    letters = letters_of(codec)
    index = {c: i + 2 for i, c in enumerate(letters)}
    size = len(letters) + 2
    pooled = [[0.0] * size for _ in range(size)]
    each = {}
    ones = {}
    for language in LANGUAGES[code_page]:
        counts = [[0] * size for _ in range(size)]
        ones[language] = [0] * size
        total = 0
        seen = set()
        for word in dictionary_words(language):
            word = word.lower().replace("’", "'")
            if word in seen or not any(c.isalpha() for c in word):
                continue
            seen.add(word)
            symbols = [EDGE]
            ok = True
            for c in word:
                if c in index:
                    symbols.append(index[c])
                elif c == "'" and symbols[-1] != EDGE:
                    symbols.append(APOSTROPHE)
                elif c in "-.":
                    symbols.append(EDGE)
                else:
                    ok = False
                    break
            if not ok:
                continue
            symbols.append(EDGE)
            if len(symbols) == 3 and symbols[1] > APOSTROPHE:
                ones[language][symbols[1]] = 1
            for a, b in zip(symbols, symbols[1:]):
                if not (a == EDGE and b == EDGE):
                    counts[a][b] += 1
                    total += 1
        if total == 0:
            sys.exit("make-letter-pairs: no words of %s" % language)
        each[language] = [[counts[a][b] / total for b in range(size)] for a in range(size)]
        for a in range(size):
            for b in range(size):
                pooled[a][b] += counts[a][b] / total
    return letters, pooled, each, ones


# Log-probabilities are stored in steps of 1/STEP of a nat as one byte: 0 to -255/STEP.
STEP = 8
# A pair that no language of the code page writes: about as likely as one in ten million pairs.
FLOOR = math.log(1e-7)
# Add-k smoothing towards the letter's own frequency, so that a rare pair is not a floor.
SMOOTHING = 0.02


def log_table(pooled):
    size = len(pooled)
    column = [sum(pooled[a][b] for a in range(size)) for b in range(size)]
    everything = sum(column)
    table = []
    for a in range(size):
        row_total = sum(pooled[a])
        row = []
        for b in range(size):
            unigram = column[b] / everything if everything else 0
            p = (pooled[a][b] + SMOOTHING * row_total * unigram) / (row_total * (1 + SMOOTHING)) if row_total else 0
            lp = max(FLOOR, math.log(p)) if p > 0 else FLOOR
            row.append(min(255, int(round(-lp * STEP))))
        table.append(row)
    return table


# Letters with no decomposition that a word may borrow, and the letter each is written for: the
# slashed and crossed letters, and the eth, which names set for a d ("Ðúvel"); not the ligatures and
# the letters of one language alone: ß, æ, œ, þ.
BASES = {"ø": "o", "ł": "l", "đ": "d", "ð": "d"}
# A language writes a name or a borrowed word with a letter of its code page that it lacks now and
# then ("Nazgûl" in English, "Regüeldo" in English): such a letter stands where its base letter
# would, this share of the time; and the letter after it follows it as it follows the base letter.
# Each borrowed letter of a word is one such event: two in a row ("ñè" in English) are two.
LOAN = 0.005


def base_of(c):
    if c in BASES:
        return BASES[c]
    return unicodedata.normalize("NFD", c)[0]


def language_table(letters, counts):
    """A language's log-probabilities. A letter it writes (its own) follows its own pairs; a letter of
    the code page it does not write (borrowed) stands, with LOAN, where its base letter would, the
    base letter's mass shared among the borrowed letters on it; the letter after a borrowed one
    follows the base letter's pairs."""
    size = len(counts)
    symbol = {c: i + 2 for i, c in enumerate(letters)}
    own = [sum(counts[a][b] for a in range(size)) + sum(counts[b]) > 0 for b in range(size)]
    own[0] = own[1] = True  # the edge and the apostrophe
    base = list(range(size))
    for c in letters:
        b = base_of(c)
        if b != c and b in symbol:
            base[symbol[c]] = symbol[b]
    borrowed_on = [0] * size
    for i in range(size):
        if not own[i]:
            borrowed_on[base[i]] += 1
    mixed = []
    for a in range(size):
        row_of = a if own[a] else base[a]
        row = counts[row_of]
        row_total = sum(row)
        line = []
        for b in range(size):
            if not row_total:
                line.append(0.0)
            elif own[b]:
                line.append((1 - LOAN) * row[b] / row_total)
            elif own[base[b]]:
                line.append(LOAN * row[base[b]] / row_total / borrowed_on[base[b]])
            else:
                line.append(0.0)
        mixed.append(line)
    return log_table(mixed)


def main():
    out = sys.stdout
    out.write("// Made by scripts/make-letter-pairs.py from the words of Debian's hunspell dictionaries; do not\n")
    out.write("// edit. For each single-byte code page: its letters, each with the symbol it is scored as (0 is\n")
    out.write("// the edge of a word, 1 an apostrophe inside one, then one symbol a lower-case letter) and whether\n")
    out.write("// it is a capital; then for each language written in the code page and each pair of symbols how\n")
    out.write("// likely the second is to follow the first in that language's words, as -log(p) in steps of\n")
    out.write("// 1/%d nat; and for each language the letters its dictionary holds as words of one letter.\n\n" % STEP)
    out.write("constexpr int s_pairStep = %d;\n\n" % STEP)
    for code_page in ["Windows1250", "Windows1251", "Windows1252"]:
        letters, _, each, ones = pair_counts(code_page)
        codec = PYTHON_CODEC[code_page]
        symbol = {c: i + 2 for i, c in enumerate(letters)}
        cased = []
        for b in range(256):
            try:
                c = bytes([b]).decode(codec)
            except UnicodeDecodeError:
                continue
            lower = c.lower()
            if len(lower) == 1 and lower in symbol:
                cased.append((ord(c), symbol[lower], c != lower))
        size = len(letters) + 2
        out.write("// %s: %s\n" % (code_page, ", ".join(LANGUAGES[code_page])))
        out.write("constexpr LetterSymbol s_letters%s[] = {\n" % code_page)
        for i in range(0, len(cased), 6):
            out.write("    " + " ".join("{0x%04X, %d, %s}," % (c, sym, "true" if up else "false") for c, sym, up in cased[i : i + 6]) + "\n")
        out.write("};\n")
        out.write("constexpr uint8_t s_pairs%s[%d][%d][%d] = {\n" % (code_page, len(each), size, size))
        for language in LANGUAGES[code_page]:
            table = language_table(letters, each[language])
            out.write("    { // %s\n" % language)
            for row in table:
                out.write("        {" + ",".join(str(v) for v in row) + "},\n")
            out.write("    },\n")
        out.write("};\n")
        out.write("constexpr bool s_wordsOfOneLetter%s[%d][%d] = {\n" % (code_page, len(each), size))
        for language in LANGUAGES[code_page]:
            out.write("    {" + ",".join(str(v) for v in ones[language]) + "}, // %s\n" % language)
        out.write("};\n\n")


if __name__ == "__main__":
    main()
