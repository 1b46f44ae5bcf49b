"""Expands a hunspell dictionary (.dic + .aff) into its word forms.

Enough of the affix format for the dictionaries the word lists are built
from: FLAG char/long/num/UTF-8, AF flag aliases, PFX/SFX with strip, add,
condition and cross product, one level of continuation classes on affixes
(twofold suffixes), NEEDAFFIX, CIRCUMFIX, ONLYINCOMPOUND and FORBIDDENWORD.
Compounding is not enumerated. Forms come with their depth: 0 for the stem,
then one more for every affix applied.
"""

import itertools
import re
from dataclasses import dataclass, field


@dataclass
class Affix:
    kind: str  # "PFX" or "SFX"
    flag: str
    cross: bool
    strip: str
    add: str
    cont: frozenset
    condition: re.Pattern


@dataclass
class AffixFile:
    flag_mode: str = "char"
    aliases: list = field(default_factory=list)
    prefixes: dict = field(default_factory=dict)  # flag -> [Affix]
    suffixes: dict = field(default_factory=dict)
    needaffix: str = None
    circumfix: str = None
    onlyincompound: str = None
    forbidden: str = None
    encoding: str = "UTF-8"

    def parse_flags(self, text):
        if not text:
            return frozenset()
        if self.aliases and text.isdigit():
            index = int(text)
            if 1 <= index <= len(self.aliases):
                return self.aliases[index - 1]
        if self.flag_mode == "long":
            return frozenset(text[i:i + 2] for i in range(0, len(text) - 1, 2))
        if self.flag_mode == "num":
            return frozenset(part for part in text.split(",") if part)
        return frozenset(text)


def _condition(kind, text):
    if text in (".", ""):
        return re.compile("")
    pattern = text.replace("\\", "\\\\")
    return re.compile(("^" + pattern) if kind == "PFX" else (pattern + "$"))


def _read_text(path):
    raw = open(path, "rb").read()
    head = raw[:4096].decode("latin-1")
    m = re.search(r"^SET\s+(\S+)", head, re.M)
    encoding = m.group(1) if m else "UTF-8"
    if encoding.upper() in ("UTF8",):
        encoding = "UTF-8"
    return raw.decode(encoding, errors="replace"), encoding


def read_aff(path):
    aff = AffixFile()
    text, aff.encoding = _read_text(path)
    lines = [line.split("#", 1)[0].rstrip() if not line.startswith("#") else "" for line in
             text.splitlines()]
    # FLAG must be known before any flags are read.
    for line in lines:
        parts = line.split()
        if len(parts) >= 2 and parts[0] == "FLAG":
            aff.flag_mode = {"long": "long", "num": "num", "UTF-8": "char"}.get(parts[1], "char")
    pending = {}
    for line in lines:
        parts = line.split()
        if not parts:
            continue
        key = parts[0]
        if key == "AF" and len(parts) >= 2 and not parts[1].isdigit():
            aff.aliases.append(aff.parse_flags(parts[1]))
        elif key in ("NEEDAFFIX", "CIRCUMFIX", "ONLYINCOMPOUND", "FORBIDDENWORD") and len(parts) >= 2:
            value = next(iter(aff.parse_flags(parts[1])), None)
            setattr(aff, {"NEEDAFFIX": "needaffix", "CIRCUMFIX": "circumfix",
                          "ONLYINCOMPOUND": "onlyincompound", "FORBIDDENWORD": "forbidden"}[key],
                    value)
        elif key in ("PFX", "SFX") and len(parts) >= 4:
            flag = parts[1]
            if (key, flag) not in pending and parts[3].isdigit() and len(parts) == 4:
                pending[(key, flag)] = parts[2] == "Y"
                continue
            if len(parts) < 5 and (key, flag) in pending:
                parts = parts + ["."]
            cross = pending.get((key, flag), False)
            strip = "" if parts[2] == "0" else parts[2]
            add_text, _, cont_text = parts[3].partition("/")
            add = "" if add_text == "0" else add_text
            affix = Affix(key, flag, cross, strip, add, aff.parse_flags(cont_text),
                          _condition(key, parts[4]))
            table = aff.prefixes if key == "PFX" else aff.suffixes
            table.setdefault(flag, []).append(affix)
    return aff


def read_dic(path, aff):
    text, _ = _read_text(path)
    lines = text.splitlines()
    for line in lines[1:]:
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        # Morphological fields follow a tab or a space.
        entry = re.split(r"[\t ]", line, maxsplit=1)[0]
        word, slash, flags = entry.partition("/")
        # An escaped slash belongs to the word.
        while word.endswith("\\") and slash:
            more, slash, flags = flags.partition("/")
            word = word[:-1] + "/" + more
        yield word, aff.parse_flags(flags)


def _apply(affix, word):
    if affix.kind == "SFX":
        if affix.strip and not word.endswith(affix.strip):
            return None
        if not affix.condition.search(word):
            return None
        base = word[: len(word) - len(affix.strip)] if affix.strip else word
        return base + affix.add
    if affix.strip and not word.startswith(affix.strip):
        return None
    if not affix.condition.search(word):
        return None
    return affix.add + word[len(affix.strip):]


def expand(dic_path, aff_path, max_depth=2, per_stem=None, suffix_prefixes=False):
    """Yields (form, depth) for every form of every stem; repeats are possible.
    With per_stem, at most that many forms of each stem, in generation order.
    With suffix_prefixes, prefixes named in the continuation flags of an empty
    suffix are applied to the stem too (the Arabic dictionary attaches its
    article and conjunctions that way)."""
    aff = read_aff(aff_path)
    for stem, flags in read_dic(dic_path, aff):
        if aff.forbidden in flags:
            continue
        forms = _stem_forms(aff, stem, flags, max_depth, suffix_prefixes)
        yield from (forms if per_stem is None else itertools.islice(forms, per_stem))


def _stem_forms(aff, stem, flags, max_depth, suffix_prefixes=False):
    special = {aff.needaffix, aff.onlyincompound, aff.forbidden, aff.circumfix} - {None}

    def usable(flags):
        return aff.onlyincompound not in flags and aff.forbidden not in flags

    if aff.forbidden in flags:
        return
    if usable(flags) and aff.needaffix not in flags:
        yield stem, 0
    # Suffix chains: stem + A (+ B from A's continuation flags), produced
    # lazily so that a per-stem limit also limits the work.
    suffixed = []  # (form, cross, continuation flags, depth), kept for prefixes

    def suffix_forms():
        for flag in sorted(flags - special):
            for sfx in aff.suffixes.get(flag, ()):
                form = _apply(sfx, stem)
                if form is None:
                    continue
                yield form, sfx.cross, sfx.cont, 1
                if max_depth < 2:
                    continue
                for flag2 in sorted(sfx.cont - special):
                    for sfx2 in aff.suffixes.get(flag2, ()):
                        form2 = _apply(sfx2, form)
                        if form2 is not None:
                            yield form2, sfx.cross and sfx2.cross, sfx2.cont, 2

    has_prefixes = any(aff.prefixes.get(flag) for flag in flags - special)
    for item in suffix_forms():
        if has_prefixes:
            suffixed.append(item)
        form, _, cont, depth = item
        if suffix_prefixes and depth == 1 and form == stem:
            # An empty suffix that opens the stem to prefixes: the prefixed
            # stem counts as one affix.
            for flag in sorted(cont - special):
                for pfx in aff.prefixes.get(flag, ()):
                    both = _apply(pfx, form)
                    if both is not None and usable(pfx.cont) and aff.needaffix not in pfx.cont:
                        yield both, 1
        if aff.needaffix in cont or aff.circumfix in cont or not usable(cont):
            continue
        yield form, depth
    # Prefixes, alone or with a cross-product suffix chain.
    for flag in sorted(flags - special):
        for pfx in aff.prefixes.get(flag, ()):
            form = _apply(pfx, stem)
            if form is None:
                continue
            pcirc = aff.circumfix in pfx.cont
            if not pcirc and aff.needaffix not in pfx.cont and usable(pfx.cont):
                yield form, 1
            if not pfx.cross:
                continue
            for sform, scross, cont, depth in suffixed:
                if not scross or depth + 1 > max_depth:
                    continue
                if (aff.circumfix in cont) != pcirc or not usable(cont):
                    continue
                both = _apply(pfx, sform)
                if both is not None:
                    yield both, depth + 1
