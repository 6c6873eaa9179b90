#pragma once
// The raw sides' bets of one condition: legs by win popularity, then every combination of the
// bet type the legs allow, each handed to `bet(kakeshiki, a, b, c)` (枠連: the two frames).
// Leg 1 is the runners with l1 set, legs 2 and 3 those with l2 set; runners 1..n.

namespace bench {

template <typename Bet>
void RawBets(int kakeshiki, const bool* l1, const bool* l2, int n, Bet&& bet) {
  switch (kakeshiki) {
    case 1:
    case 2:
      for (int a = 1; a <= n; ++a)
        if (l1[a]) bet(kakeshiki, a, 0, 0);
      break;
    case 3:
      for (int w1 = 1; w1 <= 8; ++w1)
        for (int w2 = w1; w2 <= 8; ++w2) bet(3, w1, w2, 0);
      break;
    case 4:
    case 5:
    case 6:
      for (int a = 1; a <= n; ++a)
        for (int b = kakeshiki == 6 ? 1 : a + 1; b <= n; ++b)
          if (a != b && ((l1[a] && l2[b]) || (kakeshiki != 6 && l1[b] && l2[a]))) bet(kakeshiki, a, b, 0);
      break;
    case 7:
      // Legs 2 and 3 are the same set here: a triple is wanted when one of its horses is in
      // leg 1 and the other two in leg 2.
      for (int a = 1; a <= n; ++a)
        for (int b = a + 1; b <= n; ++b)
          for (int c = b + 1; c <= n; ++c)
            if ((l1[a] && l2[b] && l2[c]) || (l1[b] && l2[a] && l2[c]) || (l1[c] && l2[a] && l2[b])) bet(7, a, b, c);
      break;
    default:
      for (int a = 1; a <= n; ++a)
        for (int b = 1; b <= n; ++b)
          for (int c = 1; c <= n; ++c)
            if (a != b && a != c && b != c && l1[a] && l2[b] && l2[c]) bet(8, a, b, c);
  }
}

}  // namespace bench
