import dataclasses


@dataclasses.dataclass(frozen=True)
class ValidationResult:
    """What is wrong with a request: one message for each failing field."""

    errors: dict

    @property
    def is_valid(self):
        return not self.errors
