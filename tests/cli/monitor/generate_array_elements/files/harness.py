import monpy

m = monpy.Monitor()
print("Python:", m.run({"a": [1, 1]}, monpy.RV_reset.HARD_RESET))
print("Python:", m.run({"a": [1, 2]}, monpy.RV_reset.NO_RESET))
