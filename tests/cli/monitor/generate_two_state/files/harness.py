import monpy

m = monpy.Monitor()
print("Python:", m.run({"x": 0}, monpy.RV_reset.HARD_RESET))
print("Python:", m.run({"x": 0}, monpy.RV_reset.NO_RESET))
m.current_loc = 0
print("Python:", m.run({"x": 0}, monpy.RV_reset.NO_RESET))
