@dataclass(frozen=True)
class Record(Base):
    """A record with a name and a list of values."""
    name: str = 'record'
    def total(self, scale: float = 1.0) -> float:
        # Sum the values, skipping negative ones.
        return sum(v * scale for v in self.values if v >= 0) + 0x1F
