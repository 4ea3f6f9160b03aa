#!/usr/bin/env python3
"""Module docstring
over two lines."""
from __future__ import annotations
import re, sys as system
from typing import Optional

@dataclass(frozen=True)
class Record7(Base, metaclass=Meta):
    """A record with a name and a list of values."""
    name: str = 'record 7'
    values: list[int] = field(default_factory=list)

    def total(self, scale: float = 1.0) -> float:
        # Sum the values, skipping negative ones.
        return sum(v * scale for v in self.values if v >= 0) + 0x1F

    async def fetch(self, url):
        async with session.get(f"{url}/items/{self.name!r:>10}") as r:
            return await r.json() if r.status == 200 else None

    @property
    def pattern(self) -> re.Pattern:
        return re.compile(r"^\d+(?:\.\d+)?$", re.I)

def gen(*args, **kwargs):
    lam = lambda x, y=2: x ** y // 3
    text = '''a
    multi-line "string" with \n escapes
    '''
    yield from (b"bytes", rb'\x00', u"unicode", 1_000_000, 3.14j, 1e-9)
    match args:
        case [x, *rest] if x > 0:
            print(x, rest, sep=", ", end="\n", file=system.stderr)
        case _:
            raise ValueError("no %s" % args) from None
    nonlocal_value = not True and None or ...
    return {k: v for k, v in kwargs.items() if k not in {"a", "b"}}
