#!/usr/bin/env python3
"""Builds data/dictionaries/<code>.json.gz, the spell checker's word lists.

Each list is a gzip-compressed JSON object mapping lower-case words to counts.
The words come from Debian's word-list and hunspell packages, the counts from
small text corpora in Debian packages (and, for English, from SCOWL's size
grades). Only entries the editor can ask for are kept: lower-cased, wholly
matching its word pattern and written in the language's script; entries are
split at the zero-width joiners and hyphens the editor splits on.

Usage: tools/wordlists/generate.py [--keep TEMP] [--only en,fr] [--new-versions]
Needs apt-get (package lists up to date) and dpkg-deb; writes the lists, the
manifest and the licence texts beside this script.

The packages are fetched at the versions manifest.json records, so the lists
come out byte for byte the same; when apt no longer offers one of them the
generator stops. --new-versions builds from the versions apt offers instead
and records them (the lists then change).
"""

import argparse
import collections
import gzip
import io
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hunspell  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "data", "dictionaries")

# The editor's word pattern: letters and non-decimal numerals, optionally one
# apostrophe (straight or typographic) and a second run.
WORD = re.compile(r"[^\W\d_]+(?:['’][^\W\d_]+)?")
SPLIT_AT = re.compile("[\u200c\u200d\\-]")

# A list holds at most this many words: it loads in well under a second and
# stays a few megabytes. Arabic attaches articles, conjunctions and pronouns
# to its words and has no corpus to rank them, so it keeps more.
CAP = 800_000
CAPS = {"ar": 1_600_000}

PACKAGES = {
    "scowl": "English words graded by how common they are (SCOWL)",
    "wspanish": "Spanish word list",
    "hunspell-es": "Spanish hunspell dictionary (es_ES)",
    "wfrench": "French word list",
    "witalian": "Italian word list",
    "wportuguese": "European Portuguese word list",
    "wbrazilian": "Brazilian Portuguese word list",
    "wngerman": "German word list (new spelling)",
    "hunspell-ru": "Russian hunspell dictionary",
    "hunspell-ar": "Arabic hunspell dictionary",
    "hunspell-lv": "Latvian hunspell dictionary",
    "hunspell-eu": "Basque hunspell dictionary",
    "wdutch": "Dutch word list (OpenTaal)",
    "myspell-fa": "Persian hunspell dictionary",
    "dasher-data": "training texts: word counts for en es fr it pt de ru eu nl fa",
    "libpresage-data": "n-gram databases: word counts for en es it",
}

SCRIPT = {"ru": "CYRILLIC", "ar": "ARABIC", "fa": "ARABIC"}

DASHER = {
    "en": "training_english_GB.txt", "es": "training_spanish_ES.txt",
    "fr": "training_french_FR.txt", "it": "training_italian_IT.txt",
    "pt": "training_portuguese_BR.txt", "de": "training_german_DE.txt",
    "ru": "training_russian_RU.txt", "eu": "training_basque_ES.txt",
    "nl": "training_dutch_NL.txt", "fa": "training_persian_IR.txt",
}
PRESAGE = {"en": "database_en.db", "es": "database_es.db", "it": "database_it.db"}

# Elided articles and pronouns written together with the next word: the
# editor checks "l'homme" as one word. The first few go before every
# vowel-initial word, the rest only before words seen in the corpus.
ELISIONS = {
    "fr": (["l", "d"], ["j", "m", "n", "s", "t", "c", "qu", "jusqu", "lorsqu", "puisqu"]),
    "it": (["l"], ["dell", "all", "dall", "nell", "sull", "un", "d", "quest", "quell"]),
}
VOWELS = set("aeiouyhàâäéèêëîïôöùûüœæ")

SCOWL_KINDS = ["english", "american", "british", "british_z", "canadian", "australian"]
SCOWL_PARTS = ["words", "upper", "contractions", "abbreviations", "proper-names"]
SCOWL_MAX_LEVEL = 70


def run(*args, cwd=None):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL)


def fetch(packages, temp, pinned):
    """Downloads and unpacks the packages, at the pinned versions when given."""
    debs = os.path.join(temp, "debs")
    os.makedirs(debs, exist_ok=True)
    specs = [p + "=" + pinned[p] if pinned else p for p in packages]
    try:
        run("apt-get", "download", *specs, cwd=debs)
    except subprocess.CalledProcessError:
        if not pinned:
            raise
        sys.exit("apt cannot download every package at the version manifest.json records "
                 "(see above); lists built from other versions would differ. Run with "
                 "--new-versions to build from the versions apt offers and record them.")
    roots, versions = {}, {}
    for name in os.listdir(debs):
        package = name.split("_", 1)[0]
        path = os.path.join(debs, name)
        versions[package] = subprocess.run(["dpkg-deb", "-f", path, "Version"], check=True,
                                           capture_output=True, text=True).stdout.strip()
        roots[package] = os.path.join(temp, "root", package)
        os.makedirs(roots[package], exist_ok=True)
        run("dpkg-deb", "-x", path, roots[package])
    return roots, versions


def in_script(word, code):
    script = SCRIPT.get(code, "LATIN")
    for c in word:
        if c in "'’":
            continue
        if not unicodedata.name(c, "").startswith(script):
            return False
    return True


def entries(raw, code):
    """The words the editor can ask for in one source entry."""
    word = unicodedata.normalize("NFC", raw.strip()).lower()
    if not word:
        return []
    if WORD.fullmatch(word):
        pieces = [word]
    else:
        pieces = [p for p in SPLIT_AT.split(word) if len(p) > 1 and WORD.fullmatch(p)]
    return [p for p in pieces if in_script(p, code)]


def corpus_counts(code, roots):
    counts = collections.Counter()
    if code in DASHER:
        path = os.path.join(roots["dasher-data"], "usr/share/dasher", DASHER[code])
        with open(path, encoding="utf-8", errors="replace") as f:
            counts.update(WORD.findall(unicodedata.normalize("NFC", f.read()).lower()))
    if code in PRESAGE:
        path = os.path.join(roots["libpresage-data"], "usr/share/presage", PRESAGE[code])
        db = sqlite3.connect(path)
        db.text_factory = lambda b: b.decode("utf-8", errors="replace")
        for word, count in db.execute("SELECT word, count FROM _1_gram"):
            for piece in WORD.findall(unicodedata.normalize("NFC", word).lower()):
                counts[piece] += int(count)
        db.close()
    return counts


def plain_list(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            yield line.rstrip("\n")


def scowl_words(root):
    """(word, grade): grade 90 for the commonest size class down to 30."""
    folder = os.path.join(root, "usr/share/dict/scowl")
    for name in sorted(os.listdir(folder)):
        m = re.fullmatch(r"(.+)-(%s)\.(\d+)" % "|".join(SCOWL_PARTS), name)
        if not m or m.group(1) not in SCOWL_KINDS or int(m.group(3)) > SCOWL_MAX_LEVEL:
            continue
        grade = 100 - int(m.group(3))
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            for line in f:
                yield line.strip(), grade


def hunspell_words(root, name, per_stem=None):
    folder = os.path.join(root, "usr/share/hunspell")
    # Arabic forms with one affix (the article and conjunctions included)
    # already outnumber its cap several times over: a second affix never
    # makes the list.
    arabic = name == "ar"
    return hunspell.expand(os.path.join(folder, name + ".dic"),
                           os.path.join(folder, name + ".aff"), max_depth=1 if arabic else 2,
                           per_stem=per_stem, suffix_prefixes=arabic)


def sources(code, roots):
    """Yields (raw word, grade, depth) for a language, and the packages used."""
    d = lambda p: roots[p]  # noqa: E731
    if code == "en":
        return (((w, g, 0) for w, g in scowl_words(d("scowl"))), ["scowl"])
    plain = {
        "fr": ["wfrench:usr/share/dict/french"],
        "it": ["witalian:usr/share/dict/italian"],
        "pt": ["wportuguese:usr/share/dict/portuguese", "wbrazilian:usr/share/dict/brazilian"],
        "de": ["wngerman:usr/share/dict/ngerman"],
        "nl": ["wdutch:usr/share/dict/dutch"],
        "es": ["wspanish:usr/share/dict/spanish"],
    }.get(code, [])
    dictionaries = {
        "es": [("hunspell-es", "es_ES", None)],
        "ru": [("hunspell-ru", "ru_RU", None)],
        "ar": [("hunspell-ar", "ar", None)],
        "lv": [("hunspell-lv", "lv_LV", None)],
        # Basque stems take two suffixes and run to hundreds of millions of
        # forms: the first forms of every stem are enough for a list this size.
        "eu": [("hunspell-eu", "eu", 60)],
        "fa": [("myspell-fa", "fa", None)],
    }.get(code, [])

    def generate():
        for spec in plain:
            package, path = spec.split(":", 1)
            for word in plain_list(os.path.join(d(package), path)):
                yield word, 0, 0
        for package, name, per_stem in dictionaries:
            for word, depth in hunspell_words(d(package), name, per_stem):
                yield word, 0, depth

    used = [s.split(":", 1)[0] for s in plain] + [p for p, _, _ in dictionaries]
    return generate(), used


def build(code, roots):
    words = {}  # word -> (grade, depth)
    raw, used = sources(code, roots)
    for entry, grade, depth in raw:
        for word in entries(entry, code):
            old = words.get(word)
            if old is None or (-grade, depth) < (-old[0], old[1]):
                words[word] = (grade, depth)
    corpus = corpus_counts(code, roots)
    counted = ["dasher-data"] if code in DASHER else []
    counted += ["libpresage-data"] if code in PRESAGE else []

    if code in ELISIONS:
        always, seen_only = ELISIONS[code]
        for word in list(words):
            if word[0] not in VOWELS or "'" in word:
                continue
            prefixes = always + (seen_only if corpus.get(word) else [])
            for prefix in prefixes:
                words.setdefault(prefix + "'" + word, (0, 1))
        for token in corpus:  # elided forms written in the corpus
            head, _, tail = token.replace("’", "'").partition("'")
            if tail in words and head in always + seen_only:
                words.setdefault(head + "'" + tail, (0, 1))

    counts = {}
    for word, (grade, depth) in words.items():
        seen = corpus.get(word, 0) + corpus.get(word.replace("'", "’"), 0)
        counts[word] = 100 * seen + grade + 1
    # Typographic apostrophes for the words with an apostrophe people use most.
    for word in [w for w in counts if "'" in w and (code == "en" or counts[w] > 100)]:
        counts.setdefault(word.replace("'", "’"), counts[word])

    total = len(counts)
    cap = CAPS.get(code, CAP)
    if total > cap:
        rank = sorted(counts, key=lambda w: (-counts[w], words.get(w.replace("’", "'"), (0, 9))[1],
                                             len(w), w))
        counts = {w: counts[w] for w in rank[:cap]}
    return counts, used + counted, total


def write_list(code, counts):
    # Sorted keys share prefixes, which gzip rewards; a fixed time stamp keeps
    # the files identical from run to run.
    text = json.dumps(dict(sorted(counts.items())), ensure_ascii=False, separators=(",", ":"))
    path = os.path.join(OUT, code + ".json.gz")
    with open(path, "wb") as f:
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, compresslevel=9, mtime=0) as z:
            z.write(text.encode("utf-8"))
    return os.path.getsize(path)


# Which licence texts are shipped beside the copyright files; written into the
# manifest as well, so that the two never say different things.
LICENCE_RULE = ("every licence text in /usr/share/common-licenses that a copied copyright "
                "file refers to, so that each reference in a shipped notice resolves, "
                "except those in licences_not_shipped")

# Texts a copied copyright file refers to only for files of a shared source
# package that no list is built from, with the reason; the reference still
# resolves on the Debian system that notice was written for.
LICENCES_NOT_SHIPPED = (
    ("GFDL-1.2", "covers only the Czech thesaurus and the Guarani dictionary of the "
                 "LibreOffice dictionaries package; no list is built from them"),
)


def copy_licences(roots, packages):
    folder = os.path.join(HERE, "licenses")
    os.makedirs(folder, exist_ok=True)
    needed = set()
    for package in packages:
        source = os.path.join(roots[package], "usr/share/doc", package, "copyright")
        shutil.copyfile(source, os.path.join(folder, package + ".copyright"))
        text = open(source, encoding="utf-8", errors="replace").read()
        needed.update(re.findall(r"common-licenses/([A-Za-z0-9.+-]*[A-Za-z0-9+])", text))
    missing = [n for n in sorted(needed)
               if not os.path.isfile(os.path.join("/usr/share/common-licenses", n))]
    if missing:
        sys.exit("licence texts the copyright files refer to are not in "
                 "/usr/share/common-licenses: " + ", ".join(missing))
    needed -= {name for name, _ in LICENCES_NOT_SHIPPED}
    for name in sorted(needed):
        shutil.copyfile(os.path.join("/usr/share/common-licenses", name), os.path.join(folder, name))
    return sorted(needed)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keep", help="unpack into this folder and keep it")
    parser.add_argument("--only", help="comma-separated language codes")
    parser.add_argument("--new-versions", action="store_true",
                        help="build from the package versions apt offers, not the recorded ones")
    args = parser.parse_args()
    codes = ["en", "es", "fr", "it", "pt", "de", "ru", "ar", "lv", "eu", "nl", "fa"]
    if args.only:
        codes = [c for c in codes if c in args.only.split(",")]

    manifest_path = os.path.join(HERE, "manifest.json")
    manifest = json.load(open(manifest_path)) if os.path.exists(manifest_path) else {}
    recorded = {p: v["version"] for p, v in manifest.get("packages", {}).items()}
    pinned = None
    if not args.new_versions:
        unrecorded = sorted(set(PACKAGES) - set(recorded))
        if unrecorded:
            sys.exit("manifest.json records no version of " + ", ".join(unrecorded) +
                     "; run with --new-versions to record the versions apt offers.")
        pinned = {p: recorded[p] for p in PACKAGES}

    temp = args.keep or tempfile.mkdtemp(prefix="wordlists-")
    try:
        roots, versions = fetch(sorted(PACKAGES), temp, pinned)
        for package in sorted(PACKAGES):
            if pinned and versions.get(package) != pinned[package]:
                sys.exit("%s: got version %s, manifest.json records %s" %
                         (package, versions.get(package), pinned[package]))
            if package in recorded and versions[package] != recorded[package]:
                print("%s: %s -> %s (the lists change)" %
                      (package, recorded[package], versions[package]), flush=True)
        os.makedirs(OUT, exist_ok=True)
        manifest["packages"] = {
            p: {"version": versions[p], "role": PACKAGES[p],
                "copyright": "tools/wordlists/licenses/%s.copyright" % p}
            for p in sorted(PACKAGES)
        }
        manifest["licence_texts"] = copy_licences(roots, sorted(PACKAGES))
        manifest["licence_rule"] = LICENCE_RULE
        manifest["licences_not_shipped"] = dict(LICENCES_NOT_SHIPPED)
        manifest.setdefault("lists", {})
        for code in codes:
            counts, used, total = build(code, roots)
            size = write_list(code, counts)
            manifest["lists"][code] = {
                "file": "data/dictionaries/%s.json.gz" % code,
                "words": len(counts),
                "candidate_words": total,
                "bytes": size,
                "sources": used,
            }
            print("%s: %d words (of %d), %.2f MB" % (code, len(counts), total, size / 1e6),
                  flush=True)
            with open(manifest_path, "w", encoding="utf-8") as f:
                json.dump(manifest, f, ensure_ascii=False, indent=2, sort_keys=True)
                f.write("\n")
    finally:
        if not args.keep:
            shutil.rmtree(temp, ignore_errors=True)


if __name__ == "__main__":
    main()
