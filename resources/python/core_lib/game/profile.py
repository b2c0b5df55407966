class Profile:
    """One profile as an object. It keeps its arguments as they are given."""

    def __init__(
        self,
        version_id,
        created,
        last_used,
        name="",
        icon="",
        game_dir="",
        java_args="",
        resolution_raw=None,
        type_raw="custom",
    ):
        self.version_id = version_id
        self.created = created
        self.last_used = last_used
        self.name = name
        self.icon = icon
        self.game_dir = game_dir
        self.java_args = java_args
        self.resolution = resolution_raw
        self.type = type_raw
