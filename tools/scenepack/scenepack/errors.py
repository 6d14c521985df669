"""The one error type of the tool: a description that cannot be turned into a pack."""


class DescriptionError(Exception):
    """Raised with a message that names the place in the description."""

    def __init__(self, where, message):
        super().__init__(f"{where}: {message}")
        self.where = where
