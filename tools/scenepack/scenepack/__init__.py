"""Writes scene packs from readable scene descriptions."""
