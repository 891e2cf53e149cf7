"""What the program should show and play: its design, its texts and its result arithmetic,
written independently of the program's own code."""

import decimal
import re
import struct

WINDOW_TITLE = "TECLANDIA"
INFO_TITLE = "Informações sobre o programa"
ERROR_BOX_TITLE = "teclandia"
CLIENT_SIZE = (649, 374)
INFO_TOP_LEFT = (303, 204)
SAMPLE_RATE = 48000
CUE_FILES = ("TYPE.wav", "HAND.wav", "RED_LERT.wav", "ALERT.wav", "CONGRATS.wav", "APPLAUSE.wav")

# Client coordinates of the controls, as the window is designed.
COMBO_TEXT_AT = (30, 34)
FIELD_AT = {n: (300, 77 + 32 * (n - 1)) for n in range(1, 6)}
SAIR_AT = (448, 300)
INFO_AT = (584, 300)
ELAPSED_LABEL_AT = (72, 280)
RATE_LABEL_AT = (184, 280)
MODEL_LABEL_AT = (96, 24)

# The five feedback bands: lower bound of the rate, cue file, status message.
BANDS = (
    (0, "HAND.wav", "Calma, calma. Não corte suas mãos, continue praticando :) "),
    (1, "RED_LERT.wav", "Não desanime.Continue praticando e terá bons resultados"),
    (2, "ALERT.wav", "Bom. Mas pode ser melhor,continue praticando"),
    (3, "CONGRATS.wav", "Muito bom, parabens"),
    (4, "APPLAUSE.wav", "Ótimo,Parabens"),
)

# The lessons the scenarios type (the program's own table is the authority; these are the lines
# and hints as a user reads them on screen).
LESSONS = {
    1: ("pulo pulo pulo pulo pulo pulo pulo pulo pulo pulo pulos",
        "Nesta lição você deve usar somente a mão direita"),
    2: ("casa casa casa casa casa casa casa casa casa casa casas",
        "Nesta lição você deve usar somente a mão esquerda"),
    7: ("querer quito quoque reto trote topo potes reiteiro tito",
        "Nesta lição você deve usar as duas mãos."),
    14: ("quem quer quarenta e quatro quem quer quarenta e quatro", "Treinando a letra Q "),
    21: ("idéia só mocó fúria totó café método próximo formulário",
         "Acento agudo. Digite primeiro o acento, depois a letra."),
    22: ("avô ânsia câmbio lâmpada câmara você antônio instâncias",
         "Acento circunflexo. Digite primeiro o acento depois a letra."),
    24: ("cão pão avião sutiã rã são mão campeões rojão joão tião",
         "Til. Digite primeiro o acento depois a letra."),
    44: ("tecelão oposição opilação atenção instrução ação canção", "Til e Ç."),
    52: ("xarope xadrez latex pirex extremo extase expressão xaxa", "Letra X"),
}


def rate_text(keys, seconds, decimal_sep="."):
    """Keystrokes per second as the result row shows it: the single-precision quotient written
    with 15 significant digits, cut (not rounded) to four characters."""
    rate = struct.unpack("f", struct.pack("f", keys / seconds))[0]
    if rate == 0:
        return "0"
    d = decimal.Decimal(rate)
    exp = d.adjusted()  # position of the first digit
    q = d.scaleb(-exp).quantize(decimal.Decimal("1.00000000000000"), decimal.ROUND_HALF_UP)
    if q >= 10:
        q = q / 10
        exp += 1
    digits = str(q).replace(".", "").rstrip("0") or "0"
    e = exp + 1
    if e >= 1:
        head = digits[:e].ljust(e, "0")
        rest = digits[e:]
        text = head + (decimal_sep + rest if rest else "")
    else:
        text = "0" + decimal_sep + "0" * (-e) + digits
    return text[:4]


def band_for(keys, seconds):
    rate = struct.unpack("f", struct.pack("f", keys / seconds))[0]
    chosen = BANDS[0]
    for band in BANDS:
        if rate >= band[0]:
            chosen = band
    return chosen


def elapsed_seconds(text):
    m = re.fullmatch(r"(\d\d)\D(\d\d)", text)
    if not m:
        raise AssertionError("elapsed text %r is not mm:ss" % text)
    return int(m.group(1)) * 60 + int(m.group(2))


# Keys for typing a character under the Brazilian layout: accents as dead key + letter.
_DEAD = {"á": ("dead_acute", "a"), "é": ("dead_acute", "e"), "í": ("dead_acute", "i"),
         "ó": ("dead_acute", "o"), "ú": ("dead_acute", "u"),
         "â": ("dead_circumflex", "a"), "ê": ("dead_circumflex", "e"),
         "ô": ("dead_circumflex", "o"), "ã": ("dead_tilde", "a"), "õ": ("dead_tilde", "o")}
_PLAIN = {" ": "space", ",": "comma", ".": "period", "?": "question", "+": "plus",
          "-": "minus", ":": "colon", "ç": "ccedilla", "Ç": "Ccedilla"}


def keys_for(text):
    """X keysyms that type text on a Brazilian layout, accents composed from dead keys."""
    out = []
    for ch in text:
        if ch in _DEAD:
            out.extend(_DEAD[ch])
        elif ch in _PLAIN:
            out.append(_PLAIN[ch])
        elif ch.isascii() and ch.isalnum():
            out.append(ch)
        else:
            raise ValueError("no key for %r" % ch)
    return out
