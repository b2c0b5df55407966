__version__ = "0.1.9"
__description__ = """
The library of a block-game launcher.

Thanks to the Minecraft Wiki for some reference implementations.
"""
