import monpy

m = monpy.Monitor()
print("Python:", m.run({"x": 0, "y": 0}, monpy.RV_reset.HARD_RESET))
print("Python:", m.run({"x": 1, "y": 1}, monpy.RV_reset.NO_RESET))
print("Python:", m.run({"x": 2, "y": 0}, monpy.RV_reset.NO_RESET))
print("Python:", m.run({"x": 3, "y": 1}, monpy.RV_reset.NO_RESET))
