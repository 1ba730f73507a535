package mpkg;

public class Harness {
  public static void main(String[] args) {
    Mon m = new Mon();
    System.out.println("Java: " + m.run(new long[] {0}, RV_reset.HARD_RESET));
    System.out.println("Java: " + m.run(new long[] {0}, RV_reset.NO_RESET));
    System.out.println("Java: " + m.run(new long[] {}, RV_reset.HARD_RESET));
    System.out.println("Java old: " + m.run(0L, 1) + " " + m.run(0L, 7));
  }
}
