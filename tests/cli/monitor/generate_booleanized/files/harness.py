import wpy

m = wpy.Monitor()
steps = [
    (3, 0.5, False, wpy.RV_reset.HARD_RESET),
    (1, 0.5, True, wpy.RV_reset.NO_RESET),
    (0, 2.5, True, wpy.RV_reset.NO_RESET),
    (4, -3.5, False, wpy.RV_reset.HARD_RESET),
    (0, 0.0, False, wpy.RV_reset.NO_RESET),
]
for x, y, b, reset in steps:
    print("Python:", m.run({"x": x, "y": y, "b": b}, reset).name[3:].lower())
